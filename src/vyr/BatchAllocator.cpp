/*
 * Hands out memory by moving a pointer through chunks. Single blocks are not given back: clear(),
 * assignment and destruction free whole chunks, and the blocks in them become invalid. The chunks
 * form a list with the newest first, and only that one is allocated from. When it is too full a
 * new one goes in front, and the rest of the old one stays unused.
 */
#include <vyr/BatchAllocator.h>

#include <vyr/Fatal.h>

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

namespace vyr {

namespace {

constexpr std::size_t BLOCK_ALIGNMENT = 16;
constexpr std::uint32_t DATA_ALIGNMENT = 128;

// Bytes up to the next multiple of `alignment`, a power of two: address 100 with alignment 16
// gives 12.
std::size_t paddingBefore(const char* address, std::size_t alignment) {
    return -reinterpret_cast<std::uintptr_t>(address) & (alignment - 1);
}

std::uint32_t saturated(std::size_t size) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(size, std::numeric_limits<std::uint32_t>::max()));
}

} // namespace

BatchAllocator::BatchAllocator(const char* name, std::uint32_t chunkSize) : ByteAllocator(name) {
    createChunk(chunkSize);
}

BatchAllocator::BatchAllocator(const BatchAllocator& other) : ByteAllocator(other) {
    createChunk(other.m_chunkSize);
}

BatchAllocator& BatchAllocator::operator=(const BatchAllocator& other) {
    if (this != &other)
        BatchAllocator(other).swap(*this);
    return *this;
}

BatchAllocator::~BatchAllocator() {
    deleteAllChunks();
}

void* BatchAllocator::allocate(std::uint32_t size, std::uint32_t alignment) {
    const auto numFree = static_cast<std::size_t>(m_chunks->end - m_chunks->current);
    if (paddingBefore(m_chunks->current, alignment) + size > numFree) {
        // Chunk data starts at a multiple of 128, so only larger alignments can need padding: 256
        // needs at most 128 bytes.
        const std::size_t worstPadding = alignment > DATA_ALIGNMENT ? alignment - DATA_ALIGNMENT : 0;
        const std::size_t needed = worstPadding + size;
        VYR_ASSERT(needed == saturated(needed));
        createChunk(std::max(m_chunkSize, saturated(needed)));
    }
    char* block = m_chunks->current + paddingBefore(m_chunks->current, alignment);
    m_chunks->current = block + size;
    return block;
}

void BatchAllocator::deallocate(void* buffer) {
    VYR_ASSERT(buffer);
}

std::size_t BatchAllocator::size() const {
    std::size_t total = 0;
    for (const Chunk* chunk = m_chunks; chunk; chunk = chunk->next)
        total += static_cast<std::size_t>(chunk->end - chunk->begin);
    return total;
}

void BatchAllocator::clear() {
    const auto numFree = static_cast<std::size_t>(m_chunks->end - m_chunks->current);
    // Only the newest chunk's free space is taken off. Chunks of 1000 and 1500 bytes with 300 free
    // in the latter make one of 2200, unless MIN_CHUNK_SIZE is larger.
    const std::size_t numUsed = deleteAllChunks() - numFree;
    createChunk(std::max(MIN_CHUNK_SIZE, saturated(numUsed)));
}

void BatchAllocator::swap(BatchAllocator& other) noexcept {
    std::swap(m_chunks, other.m_chunks);
    std::swap(m_chunkSize, other.m_chunkSize);
}

void BatchAllocator::createChunk(std::uint32_t size) {
    char* block = static_cast<char*>(allocateBytes(sizeof(Chunk) + DATA_ALIGNMENT + size, BLOCK_ALIGNMENT));
    char* begin = block + sizeof(Chunk) + paddingBefore(block + sizeof(Chunk), DATA_ALIGNMENT);
    m_chunks = new (block) Chunk{begin, begin + size, begin, m_chunks};
    // The next chunk is half as large again: 1000 bytes are followed by 1500.
    m_chunkSize = saturated(std::size_t(size) + size / 2);
}

std::size_t BatchAllocator::deleteAllChunks() {
    const std::size_t total = size();
    while (m_chunks)
        deallocateBytes(std::exchange(m_chunks, m_chunks->next));
    return total;
}

} // namespace vyr
