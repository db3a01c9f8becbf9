/*
 * Gets aligned blocks from malloc and gives them back. The address that malloc returned is kept in
 * front of each block, where deallocateBytes() reads it, so that method must be given only blocks
 * from allocateBytes(). With initMemoryFlag set, both fill the block with a pattern.
 */
#include <vyr/ByteAllocator.h>

#include <vyr/Fatal.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace vyr {

namespace {

/// The word in front of every block holds the address that malloc returned.
constexpr std::size_t HEADER_SIZE = sizeof(void*);

/// Volatile, or the compiler would drop the writes to a block that is about to be freed.
void fill(volatile char* block, std::size_t size, std::uint32_t pattern) {
    for (std::size_t i = 0; i < size; ++i)
        block[i] = static_cast<char>(pattern >> (8 * (i % sizeof(pattern))));
}

} // namespace

constinit bool ByteAllocator::initMemoryFlag = false;
constinit std::uint32_t ByteAllocator::allocatedMemoryPattern = 0xDEADBEEF;
constinit std::uint32_t ByteAllocator::deallocatedMemoryPattern = 0x55555555;

void* ByteAllocator::allocateBytes(std::size_t size, std::size_t alignment) {
    if (size == 0)
        return nullptr;
    VYR_ASSERT(std::has_single_bit(alignment));

    const std::size_t slack = alignment + HEADER_SIZE - 1;
    // Keeps the sum below from wrapping round to a small allocation.
    const bool isExpressible = size <= std::numeric_limits<std::size_t>::max() - slack;
    char* buf = isExpressible ? static_cast<char*>(std::malloc(size + slack)) : nullptr;
    VYR_ASSERT(buf, "ByteAllocator: malloc could not allocate %lu bytes!", size);

    // Rounds down from the end of the slack, which leaves at least HEADER_SIZE bytes in front.
    // With alignment 16 the slack is 23: malloc's 4096 gives 4119, rounded down to 4112, and the
    // header goes to 4104.
    char* block = buf + slack - (reinterpret_cast<std::uintptr_t>(buf + slack) & (alignment - 1));
    std::memcpy(block - HEADER_SIZE, &buf, HEADER_SIZE);
    if (initMemoryFlag)
        fill(block, size, allocatedMemoryPattern);
    return block;
}

void ByteAllocator::deallocateBytes(void* block, std::size_t size) {
    if (!block)
        return;
    void* heapBlock = nullptr;
    std::memcpy(&heapBlock, static_cast<char*>(block) - HEADER_SIZE, HEADER_SIZE);
    if (initMemoryFlag)
        fill(static_cast<char*>(block), size, deallocatedMemoryPattern);
    std::free(heapBlock);
}

} // namespace vyr
