#include <vyrData/Buffer.h>
#include <vyrData/CpuBuffer.h>
#include <vyrData/entity/ArrayAllocator.h>
#include <vyrData/format/GenericFormat.h>

#include "support/LogCapture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace vyrData {
namespace {

using vyr::ref_ptr;
using vyr::VyrString;

template <typename T>
using VectorOf = Vector<T, ArrayAllocator::Proxy>;

/// Vectors in the rows of an array buffer, with their elements in a buffer of `numElements` rows.
template <typename T>
class Rows {
public:
    Rows(const VyrString& elementFormat, std::size_t numElements, std::size_t numVectors, bool inBuffer = false)
        : m_arrays(new CpuBuffer(getGenericStructFormat(sizeof(VectorOf<T>)))) {
        if (inBuffer) {
            m_owner = new Buffer("elements", getFormat(elementFormat), nullptr);
            m_owner->resize(numElements, true);
            m_elements = m_owner->getCpuBuffer();
            m_elements->update();
        } else {
            m_elements = new CpuBuffer(getFormat(elementFormat));
            m_elements->resize(numElements, true);
        }
        m_arrays->resize(numVectors, true);
        m_allocator = new ArrayAllocator(m_arrays, m_elements);
        for (std::size_t i = 0; i < numVectors; ++i)
            new (&(*this)[i]) VectorOf<T>(ArrayAllocator::Proxy(m_allocator));
    }

    ~Rows() {
        for (std::size_t i = 0; i < m_arrays->size(); ++i)
            (*this)[i].~VectorOf<T>();
    }

    VectorOf<T>& operator[](std::size_t index) { return static_cast<VectorOf<T>*>(m_arrays->ptr())[index]; }
    ArrayAllocator& allocator() { return *m_allocator; }
    CpuBuffer& elements() { return *m_elements; }

    [[nodiscard]] std::size_t elementIndexOf(const void* block) const {
        return static_cast<std::size_t>(static_cast<const char*>(block) - static_cast<const char*>(m_elements->ptr())) /
               sizeof(T);
    }

    /// The vectors' blocks lie in the buffer and apart.
    void expectBlocksApart() {
        std::vector<std::pair<std::size_t, std::size_t>> blocks;
        for (std::size_t i = 0; i < m_arrays->size(); ++i) {
            if ((*this)[i].capacity() > 0) {
                const std::size_t first = elementIndexOf((*this)[i].ptr());
                blocks.emplace_back(first, first + (*this)[i].capacity());
            }
        }
        std::sort(blocks.begin(), blocks.end());
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            ASSERT_LE(blocks[i].second, m_elements->size());
            if (i > 0) {
                ASSERT_LE(blocks[i - 1].second, blocks[i].first) << "two vectors share elements";
            }
        }
    }

private:
    ref_ptr<Buffer> m_owner;
    ref_ptr<CpuBuffer> m_arrays;
    ref_ptr<CpuBuffer> m_elements;
    ref_ptr<ArrayAllocator> m_allocator;
};

std::string freeLists(ArrayAllocator& allocator, std::size_t top) {
    vyr::test::StreamCapture out(std::cout);
    for (std::size_t tier = 2; tier <= top; ++tier)
        allocator.printFreeList(tier);
    return out.take();
}

TEST(ArrayAllocator, SplitsTheWholeBufferDownAndMergesItBack) {
    Rows<double> rows("Real:64bit", 32, 0);
    ArrayAllocator& allocator = rows.allocator();
    EXPECT_EQ(freeLists(allocator, 5), "Tier 2 free slots: \nTier 3 free slots: \nTier 4 free slots: \n"
                                       "Tier 5 free slots: 0\n");

    void* block = allocator.allocate(4 * sizeof(double));
    EXPECT_EQ(rows.elementIndexOf(block), 28);
    EXPECT_EQ(allocator.getNumAllocatedElements(), 4);
    EXPECT_EQ(freeLists(allocator, 5), "Tier 2 free slots: 6\nTier 3 free slots: 2\nTier 4 free slots: 0\n"
                                       "Tier 5 free slots: \n");

    allocator.deallocate(block, 4 * sizeof(double));
    EXPECT_EQ(allocator.getNumAllocatedElements(), 0);
    EXPECT_EQ(freeLists(allocator, 5), "Tier 2 free slots: \nTier 3 free slots: \nTier 4 free slots: \n"
                                       "Tier 5 free slots: 0\n");
    EXPECT_EQ(rows.elements().size(), 32) << "nothing grew";
}

TEST(ArrayAllocator, JoinsBuddiesFreedInEitherOrder) {
    for (const bool firstFirst : {true, false}) {
        Rows<double> rows("Real:64bit", 16, 0);
        ArrayAllocator& allocator = rows.allocator();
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
        Rows<char> rows(c.format, 64, 0);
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
        Rows<double> rows("Real:64bit", 16, 3, inBuffer);
        for (int i = 0; i < 4; ++i)
            rows[0].push_back(i);
        rows[1].reserve(5);
        rows[1].push_back(10);
        EXPECT_EQ(freeLists(rows.allocator(), 4), "Tier 2 free slots: 2\nTier 3 free slots: \nTier 4 free slots: \n");

        // The vector asks for eight elements while it still holds its four, and only growth finds them.
        rows[0].push_back(4);
        EXPECT_EQ(rows.elements().size(), 32);
        EXPECT_THAT(rows[0], testing::ElementsAre(0, 1, 2, 3, 4));
        EXPECT_THAT(rows[1], testing::ElementsAre(10));
        EXPECT_EQ(rows.elementIndexOf(rows[0].ptr()), 24);
        EXPECT_EQ(rows.elementIndexOf(rows[1].ptr()), 0);
        EXPECT_EQ(freeLists(rows.allocator(), 5),
                  "Tier 2 free slots: \nTier 3 free slots: 1, 2\nTier 4 free slots: \nTier 5 free slots: \n");

        // Larger than the whole buffer, which doubles until it fits.
        rows[2].reserve(200);
        EXPECT_EQ(rows.elements().size(), 512);
        EXPECT_EQ(rows.elementIndexOf(rows[2].ptr()), 256);
        EXPECT_THAT(rows[0], testing::ElementsAre(0, 1, 2, 3, 4));
        rows.expectBlocksApart();
    }
}

TEST(ArrayAllocator, StartsOnAnEmptyBuffer) {
    Rows<std::int8_t> rows("Int:8bit", 0, 1);
    rows[0].resize(3, 7);
    EXPECT_EQ(rows.elements().size(), 16);
    EXPECT_THAT(rows[0], testing::ElementsAre(7, 7, 7));
}

TEST(ArrayAllocator, RefusesElementsThatAreNotPlain) {
    const ref_ptr<CpuBuffer> arrays = new CpuBuffer(getGenericStructFormat(sizeof(VectorOf<int>)));
    const ref_ptr<CpuBuffer> strings = new CpuBuffer(getFormat("String"));
    EXPECT_THROW(ref_ptr<ArrayAllocator>(new ArrayAllocator(arrays, strings)), std::invalid_argument);
}

/// Random work on many vectors at once, checked against plain arrays after every step.
template <typename T>
void agreesWithAModel(const VyrString& format, bool inBuffer) {
    constexpr std::size_t NUM_VECTORS = 24;
    constexpr int NUM_STEPS = 4000;
    Rows<T> rows(format, 8, NUM_VECTORS, inBuffer);
    std::vector<std::vector<T>> model(NUM_VECTORS);
    std::mt19937 random(20261229);
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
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
        for (std::size_t k = 0; k < NUM_VECTORS; ++k)
            ASSERT_TRUE(std::equal(rows[k].begin(), rows[k].end(), model[k].begin(), model[k].end()))
                << "vector " << k << " after step " << step;
        ASSERT_NO_FATAL_FAILURE(rows.expectBlocksApart());
    }
    for (std::size_t k = 0; k < NUM_VECTORS; ++k) {
        rows[k].~VectorOf<T>();
        new (&rows[k]) VectorOf<T>(ArrayAllocator::Proxy(&rows.allocator()));
    }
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
