#pragma once

#include <vyr/ByteAllocator.h>

namespace vyr {

/// Hands out memory by bumping a pointer through chunks, each half as large again as the one before.
///
/// Blocks are never freed one by one: they all go with clear() or with the allocator. It does not lock.
class VYR_EXPORT BatchAllocator : public ByteAllocator {
public:
    BatchAllocator() : BatchAllocator("BatchAllocator", MIN_CHUNK_SIZE) {}
    BatchAllocator(const char* name, std::uint32_t chunkSize);

    /// A copy holds none of the source's blocks, only a fresh chunk of the size that the source would make next.
    BatchAllocator(const BatchAllocator& other);
    BatchAllocator& operator=(const BatchAllocator& other);
    ~BatchAllocator();

    /// The alignment is a power of two.
    [[nodiscard]] void* allocate(std::uint32_t size, std::uint32_t alignment = 1);

    /// Frees nothing, and asserts that there is a block.
    void deallocate(void* buffer);

    /// The bytes of all chunks, used or not.
    [[nodiscard]] std::size_t size() const;

    /// Frees every block, and starts again with one chunk large enough for as much as was used.
    void clear();

    void swap(BatchAllocator& other) noexcept;

protected:
    /// The header of a chunk. [begin, current) has been handed out.
    struct Chunk {
        char* begin;
        char* end;
        char* current;
        Chunk* next; ///< The one made before this one.
    };

    void createChunk(std::uint32_t size);

    /// Returns what size() was. A new chunk must be created before the next allocation.
    std::size_t deleteAllChunks();

    Chunk* m_chunks = nullptr; ///< Newest first.
    std::uint32_t m_chunkSize = 0;

private:
    static constexpr std::uint32_t MIN_CHUNK_SIZE = 64;
};

} // namespace vyr
