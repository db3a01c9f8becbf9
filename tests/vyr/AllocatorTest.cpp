/*
 * Pins down how two allocators align, fill, grow and fail. ByteAllocator is tried block by block,
 * while BatchAllocator is watched through size(), which shows the chunks being added and what
 * clear() leaves. Failures end the process, so they run as death tests.
 */
#include <vyr/BatchAllocator.h>
#include <vyr/ByteAllocator.h>

#include <gmock/gmock.h>

#include <cstring>
#include <limits>
#include <vector>

namespace vyr {
namespace {

bool isAligned(const void* block, std::size_t alignment) {
    return reinterpret_cast<std::uintptr_t>(block) % alignment == 0;
}

TEST(ByteAllocator, AlignsBlocksThatCanBeWrittenToTheirEnd) {
    ByteAllocator allocator;
    for (const std::size_t alignment : {1, 8, 16, 64, 4096}) {
        for (const std::size_t size : {1, 7, 100}) {
            void* block = allocator.allocateBytes(size, alignment);
            EXPECT_TRUE(isAligned(block, alignment)) << size << " bytes at " << alignment;
            std::memset(block, 0xFF, size);
            allocator.deallocateBytes(block, size);
        }
    }
    // Zero bytes give null, and null may be given back even with a size of 8.
    EXPECT_EQ(allocator.allocateBytes(0, 16), nullptr);
    allocator.deallocateBytes(nullptr, 8);
}

TEST(ByteAllocator, FillsNewBlocksOnRequest) {
    ByteAllocator allocator;
    // The flag is static and so reaches other allocators too; it has to be false again when the
    // test ends.
    ByteAllocator::initMemoryFlag = true;
    auto* block = static_cast<unsigned char*>(allocator.allocateBytes(6, 1));
    EXPECT_THAT(std::vector(block, block + 6), testing::ElementsAre(0xEF, 0xBE, 0xAD, 0xDE, 0xEF, 0xBE));
    allocator.deallocateBytes(block, 6);
    ByteAllocator::initMemoryFlag = false;
}

TEST(ByteAllocator, AnImpossibleSizeDoesNotWrapAround) {
    // The size is 2^64 - 5. Adding the alignment of 16 would wrap to 11, a request that malloc
    // could easily meet.
    EXPECT_DEATH((void)ByteAllocator().allocateBytes(std::numeric_limits<std::size_t>::max() - 4, 16),
                 "`buf', ByteAllocator: malloc could not allocate 18446744073709551611 bytes!");
}

TEST(BatchAllocator, GrowsByHalfAndSettlesOnOneChunk) {
    BatchAllocator batch;
    EXPECT_EQ(batch.size(), 64u);
    std::memset(batch.allocate(100), 0, 100);
    std::memset(batch.allocate(10), 0, 10);
    // 100 bytes do not fit into 64, so a chunk of 100 joins; the next 10 find that one full and
    // bring a chunk of 150.
    EXPECT_EQ(batch.size(), 64u + 100 + 150);

    batch.clear();
    // The 110 bytes handed out plus 64. A copy gets half as much again: 174 becomes 261, and 64
    // becomes 96.
    EXPECT_EQ(batch.size(), 174u);
    BatchAllocator copy = batch;
    EXPECT_EQ(copy.size(), 261u);

    batch.clear();
    EXPECT_EQ(batch.size(), 64u);
    copy = batch;
    EXPECT_EQ(copy.size(), 96u);
    EXPECT_DEATH(batch.deallocate(nullptr), "vyrAssert failed: `buffer'");
}

TEST(BatchAllocator, AlignsBlocksAlsoAcrossChunks) {
    BatchAllocator batch;
    char* first = static_cast<char*>(batch.allocate(1));
    EXPECT_EQ(batch.allocate(8, 16), first + 16);

    // An odd 41 bytes leave the next position unaligned, so each block needs padding worked out
    // from its real address.
    for (const std::uint32_t alignment : {128, 2, 1024, 64, 4096}) {
        void* block = batch.allocate(41, alignment);
        EXPECT_TRUE(isAligned(block, alignment)) << alignment;
        std::memset(block, 0xFF, 41);
    }
}

} // namespace
} // namespace vyr
