/*
 * Tests a buddy allocator that carves the blocks of many vectors out of one element buffer. A
 * request is rounded up to a power of two; its block is split from a larger one, upper half first,
 * and joined with its buddy again when freed. When nothing fits, the buffer doubles, and blocks
 * keep their element indices while the vectors' pointers follow the memory. The early tests read
 * free lists and indices directly, later ones work through the vectors of a VectorColumn, and the
 * last compares random work with std::vector.
 */
#include "support/LogCapture.h"
#include "vyrData/entity/VectorColumn.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace vyrData {
namespace {

using test::VectorColumn;
using test::VectorOf;
using vyr::ref_ptr;
using vyr::VyrString;

// Tier t holds blocks of 2^t elements, and slot n starts at element n * 2^t: slot 6 of tier 2 is
// elements 24 to 27. Lower tiers are left out, as a block of the 64-bit reals used with this has
// at least 4 elements.
std::string freeLists(ArrayAllocator& allocator, std::size_t top) {
    vyr::test::StreamCapture out(std::cout);
    for (std::size_t tier = 2; tier <= top; ++tier)
        allocator.printFreeList(tier);
    return out.take();
}

TEST(ArrayAllocator, SplitsTheWholeBufferDownAndMergesItBack) {
    VectorColumn<double> rows("Real:64bit", 0, 32);
    ArrayAllocator& allocator = rows.allocator();
    EXPECT_EQ(freeLists(allocator, 5), "Tier 2 free slots: \nTier 3 free slots: \nTier 4 free slots: \n"
                                       "Tier 5 free slots: 0\n");

    // 32 splits into 16 + 16, then 8 + 8, then 4 + 4. The upper half is used each time, so the
    // block starts at 16 + 8 + 4 = 28 and the free halves start at 0, 16 and 24.
    void* block = allocator.allocate(4 * sizeof(double));
    EXPECT_EQ(rows.elementIndexOf(block), 28);
    EXPECT_EQ(allocator.getNumAllocatedElements(), 4);
    EXPECT_EQ(freeLists(allocator, 5), "Tier 2 free slots: 6\nTier 3 free slots: 2\nTier 4 free slots: 0\n"
                                       "Tier 5 free slots: \n");

    allocator.deallocate(block, 4 * sizeof(double));
    EXPECT_EQ(allocator.getNumAllocatedElements(), 0);
    EXPECT_EQ(freeLists(allocator, 5), "Tier 2 free slots: \nTier 3 free slots: \nTier 4 free slots: \n"
                                       "Tier 5 free slots: 0\n");
    EXPECT_EQ(rows.numElements(), 32) << "nothing grew";
}

TEST(ArrayAllocator, JoinsBuddiesFreedInEitherOrder) {
    for (const bool firstFirst : {true, false}) {
        VectorColumn<double> rows("Real:64bit", 0, 16);
        ArrayAllocator& allocator = rows.allocator();
        // The upper half goes out first, so the earlier request gets the higher address and is
        // named second. The block called other takes elements 0 to 7 and stops the merge at tier 3
        // until it is freed.
        void* second = allocator.allocate(32);
        void* first = allocator.allocate(32);
        void* other = allocator.allocate(64);
        EXPECT_EQ(rows.elementIndexOf(first), 8);
        EXPECT_EQ(rows.elementIndexOf(second), 12);

        allocator.deallocate(firstFirst ? first : second, 32);
        allocator.deallocate(firstFirst ? second : first, 32);
        EXPECT_EQ(freeLists(allocator, 4), "Tier 2 free slots: \nTier 3 free slots: 1\nTier 4 free slots: \n");
        allocator.deallocate(other, 64);
        EXPECT_EQ(freeLists(allocator, 4), "Tier 2 free slots: \nTier 3 free slots: \nTier 4 free slots: 0\n");
    }
}

TEST(ArrayAllocator, RoundsRequestsUpToBlocksThatHoldTheirLinks) {
    // Bytes become whole elements, then a power of two: 17 bytes of UInt:16bit are 9 elements and
    // take 16. Small requests are raised to at least 4 elements and 16 bytes, so one 8-bit integer
    // gets 16 elements, and a request for zero bytes still gets a block.
    const struct {
        const char* format;
        std::size_t bytes;
        std::size_t elements;
    } cases[] = {
        {"Real:64bit", 5 * 8, 8},   {"Real:64bit", 8, 4},  {"Real:64bit", 1, 4}, {"Real:64bit", 33, 8},
        {"Real:32bit", 17 * 4, 32}, {"Int:8bit", 1, 16},   {"Int:8bit", 17, 32}, {"UInt:16bit", 2, 8},
        {"UInt:16bit", 17, 16},     {"Vec3:64bit", 32, 4}, {"Vec3:64bit", 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + ", " + std::to_string(c.bytes) + " bytes");
        VectorColumn<char> rows(c.format, 0, 64);
        void* first = rows.allocator().allocate(c.bytes);
        EXPECT_EQ(rows.allocator().getNumAllocatedElements(), c.elements);
        void* second = rows.allocator().allocate(c.bytes);
        const auto distance = static_cast<std::size_t>(static_cast<char*>(first) - static_cast<char*>(second));
        EXPECT_EQ(distance, c.elements * getFormat(c.format)->getSize()) << "blocks are as large as they are counted";
        rows.allocator().deallocate(first, c.bytes);
        rows.allocator().deallocate(second, c.bytes);
        EXPECT_EQ(rows.allocator().getNumAllocatedElements(), 0);
    }
}

TEST(ArrayAllocator, GrowsTheElementsAndKeepsEveryVectorAndFreeBlockInPlace) {
    for (const bool inBuffer : {false, true}) {
        SCOPED_TRACE(inBuffer ? "the elements of a Buffer" : "a CPU buffer of its own");
        VectorColumn<double> rows("Real:64bit", 3, 16, inBuffer);
        for (int i = 0; i < 4; ++i)
            rows[0].push_back(i);
        rows[1].reserve(5);
        rows[1].push_back(10);
        // Row 0 holds elements 12 to 15 and row 1, rounded up from 5, holds 0 to 7, which leaves 8
        // to 11.
        EXPECT_EQ(freeLists(rows.allocator(), 4), "Tier 2 free slots: 2\nTier 3 free slots: \nTier 4 free slots: \n");

        // The vector asks for eight elements while it still holds its four, and only growth finds them.
        rows[0].push_back(4);
        EXPECT_EQ(rows.numElements(), 32);
        EXPECT_THAT(rows[0], testing::ElementsAre(0, 1, 2, 3, 4));
        EXPECT_THAT(rows[1], testing::ElementsAre(10));
        EXPECT_EQ(rows.elementIndexOf(rows[0].ptr()), 24);
        EXPECT_EQ(rows.elementIndexOf(rows[1].ptr()), 0);
        // Growth added elements 16 to 31; row 0 took the upper 8 and left slot 2. Its old block at
        // 12 joined 8 to 11 as slot 1. The two free blocks touch but are not buddies, as slot 1
        // pairs with 0 and slot 2 with 3, so they stay apart.
        EXPECT_EQ(freeLists(rows.allocator(), 5),
                  "Tier 2 free slots: \nTier 3 free slots: 1, 2\nTier 4 free slots: \nTier 5 free slots: \n");

        // Larger than the whole buffer, which doubles until it fits.
        rows[2].reserve(200);
        // 200 elements need a block of 256. With 256 in total the lower part is in use, so the
        // buffer doubles once more and the new upper half serves the request.
        EXPECT_EQ(rows.numElements(), 512);
        EXPECT_EQ(rows.elementIndexOf(rows[2].ptr()), 256);
        EXPECT_THAT(rows[0], testing::ElementsAre(0, 1, 2, 3, 4));
        rows.expectBlocksApart();
    }
}

TEST(ArrayAllocator, KeepsEveryVectorWhenItsRowsMoveWhileTheElementsAreFull) {
    VectorColumn<double> rows("Real:64bit", 4, 16);
    for (std::size_t row = 0; row < 4; ++row)
        rows.fill(row, 4, 10 * static_cast<int>(row));
    ASSERT_EQ(rows.numElements(), 16);

    // Moving the headers must not ask for elements: the element buffer is full, and growing it would move it too.
    const void* first = rows[0].ptr();
    rows.rowBuffer().reserve(64);
    EXPECT_EQ(rows.numElements(), 16);
    EXPECT_EQ(rows[0].ptr(), first);
    for (std::size_t row = 0; row < 4; ++row) {
        const double base = 10.0 * static_cast<double>(row);
        EXPECT_THAT(rows[row], testing::ElementsAre(base, base + 1, base + 2, base + 3)) << "row " << row;
    }
    EXPECT_EQ(rows.numAllocated(), 16);
    rows.expectBlocksApart();
}

TEST(ArrayAllocator, KeepsTheVectorsOfDroppedRowsInPlace) {
    VectorColumn<double> rows("Real:64bit", 6, 32);
    for (std::size_t i = 0; i < 6; ++i)
        rows.fill(i, 4, static_cast<int>(10 * i));
    rows.rowBuffer().resize(2, true);
    // Six blocks of 4 leave 8 elements free, while 20 elements need a block of 32.
    rows.fill(0, 20, 100);
    EXPECT_GT(rows.numElements(), 32) << "the dropped rows still hold their blocks while the elements grow";

    // Rows added again are new: their old vectors give back the blocks where they now lie.
    rows.rowBuffer().resize(6, true);
    for (std::size_t i = 2; i < 6; ++i)
        EXPECT_TRUE(rows[i].empty()) << i;
    // Row 0 has its block of 32 and row 1 its 4; the blocks of the dropped rows are back.
    EXPECT_EQ(rows.numAllocated(), 32 + 4);
    rows.expectBlocksApart();
}

TEST(ArrayAllocator, StartsOnAnEmptyBuffer) {
    VectorColumn<std::int8_t> rows("Int:8bit", 1, 0);
    rows[0].resize(3, 7);
    // Doubling cannot start from zero, so an empty buffer needs a first size; 16 is the smallest
    // block for 8-bit elements.
    EXPECT_EQ(rows.numElements(), 16);
    EXPECT_THAT(rows[0], testing::ElementsAre(7, 7, 7));
}

TEST(ArrayAllocator, RefusesElementsThatAreNotPlain) {
    const ref_ptr<CpuBuffer> arrays = new CpuBuffer(getFormat("Vector<String>"));
    const ref_ptr<CpuBuffer> strings = new CpuBuffer(getFormat("String"));
    EXPECT_THROW(ref_ptr<ArrayAllocator>(new ArrayAllocator(arrays, strings)), std::invalid_argument);
}

/// Random work on many vectors at once, checked against plain arrays after every step.
template <typename T>
void agreesWithAModel(const VyrString& format, bool inBuffer) {
    constexpr std::size_t NUM_VECTORS = 24;
    constexpr int NUM_STEPS = 4000;
    VectorColumn<T> rows(format, NUM_VECTORS, 8, inBuffer);
    std::vector<std::vector<T>> model(NUM_VECTORS);
    std::mt19937 random(20261229);
    // Gives 0 to n - 1 and needs an n of at least 1, as 0 - 1 would wrap; hence the test for an
    // empty model before erase. The seed is fixed, so a failing step comes back on the next run
    // with the same standard library.
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    // Wraps for the 8-bit type, which does not matter because both sides get the same value.
    T next = 1;

    for (int step = 0; step < NUM_STEPS; ++step) {
        const std::size_t i = pick(NUM_VECTORS);
        VectorOf<T>& vector = rows[i];
        switch (pick(6)) {
        case 0:
        case 1:
            for (std::size_t n = pick(9); n > 0; --n, ++next) {
                vector.push_back(next);
                model[i].push_back(next);
            }
            break;
        case 2: {
            const std::size_t size = pick(70);
            vector.resize(size, next);
            model[i].resize(size, next++);
            break;
        }
        case 3:
            vector.clear(pick(2) ? VectorOf<T>::RELEASE_BUFFER : VectorOf<T>::ADAPTIVE_SHRINK);
            model[i].clear();
            break;
        case 4: {
            // The source may equal i, which covers self-assignment, and the copy may grow the
            // element buffer while the source lies in it.
            const std::size_t source = pick(NUM_VECTORS);
            vector = rows[source];
            model[i] = model[source];
            break;
        }
        case 5:
            if (!model[i].empty()) {
                const std::size_t at = pick(model[i].size());
                vector.erase(at);
                model[i].erase(model[i].begin() + static_cast<std::ptrdiff_t>(at));
            }
            break;
        }
        // Looks at the vectors that the step did not touch as well, since a wrong split or merge
        // would overwrite a neighbour. Lengths are compared too, as std::equal gets both ends.
        for (std::size_t k = 0; k < NUM_VECTORS; ++k)
            ASSERT_TRUE(std::equal(rows[k].begin(), rows[k].end(), model[k].begin(), model[k].end()))
                << "vector " << k << " after step " << step;
        ASSERT_NO_FATAL_FAILURE(rows.expectBlocksApart());
    }
    // With the vectors destroyed, a count above zero would mean that some step lost a block.
    rows.format()->destroyElements(&rows[0], NUM_VECTORS);
    EXPECT_EQ(rows.allocator().getNumAllocatedElements(), 0);
}

TEST(ArrayAllocator, AgreesWithAPlainModel) {
    agreesWithAModel<double>("Real:64bit", false);
    agreesWithAModel<double>("Real:64bit", true);
    agreesWithAModel<std::int8_t>("Int:8bit", false);
    agreesWithAModel<std::uint16_t>("UInt:16bit", true);
}

} // namespace
} // namespace vyrData
