#pragma once

#include <vyr/Container.h>
#include <vyr/ref_ptr.h>

namespace vyrData {

class Buffer;

/// Lets a container keep its elements in the CPU copy of a Buffer, as in `vyr::Vector<Bucket, BufferProxyAllocator>`.
///
/// The container sees the size, capacity and element pointer of that copy after each change of the Buffer's capacity,
/// and constructs and destroys its elements itself. The allocator holds the Buffer; one allocator serves one container.
/// Assigning an allocator changes nothing, so that a container keeps the allocator it was introduced to.
class VYR_EXPORT BufferProxyAllocator {
public:
    BufferProxyAllocator() = default;
    explicit BufferProxyAllocator(Buffer* buffer);
    BufferProxyAllocator(const BufferProxyAllocator& other);
    BufferProxyAllocator& operator=(const BufferProxyAllocator& /*other*/) { return *this; }
    ~BufferProxyAllocator();

    [[nodiscard]] Buffer* getBuffer() const { return m_buffer.get(); }

    /// Moves the container to another Buffer.
    void setBuffer(Buffer* buffer);

    void setContainer(vyr::Container* container);

    /// Room for the bytes, rounded up to whole rows, in a new block of the CPU copy. The block the container had stays
    /// readable until it is deallocated.
    [[nodiscard]] void* allocateBytes(std::size_t bytes, std::size_t alignment = 0);

    /// Frees a block only if it is the one given up by the last allocation: the present one belongs to the CPU copy.
    void deallocateBytes(void* block, std::size_t bytes = 0);

    /// Makes the container's size the Buffer's and commits the CPU copy.
    void commit();

    /// Brings the CPU copy up to date.
    void update() const;

    void swap(BufferProxyAllocator& /*other*/) {}

private:
    vyr::ref_ptr<Buffer> m_buffer;
    vyr::Container* m_container = nullptr;
    void* m_releasedBlock = nullptr; ///< Given up by the CPU copy for the container, which frees it.
};

} // namespace vyrData
