/*
 * Builds a small column of vectors for tests to fill, copy and inspect. Row objects lie in one
 * buffer, their contents in a second, and an allocator over both hands out blocks of the second.
 * The constructor has to make the buffers before the allocator, and to give the rows their proxies
 * before anything is appended. Growth of the elements can move them, so pointers into a vector
 * last only until the next allocation.
 */
#pragma once

#include <vyrData/Buffer.h>
#include <vyrData/CpuBuffer.h>
#include <vyrData/entity/ArrayAllocator.h>
#include <vyrData/format/AbstractFormat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace vyrData::test {

template <typename T>
using VectorOf = Vector<T, ArrayAllocator::Proxy>;

/// The column of a vector attribute: rows of a "Vector<...>" format, whose elements of type T come from an allocator
/// over a buffer of their own, or over the CPU copy of a Buffer.
template <typename T>
class VectorColumn {
public:
    VectorColumn(const vyr::VyrString& elementFormat, std::size_t numRows, std::size_t numElements = 16,
                 bool inBuffer = false) {
        if (inBuffer) {
            m_owner = new Buffer("elements", getFormat(elementFormat), nullptr);
            m_owner->resize(numElements, true);
            m_elements = m_owner->getCpuBuffer();
            m_elements->update();
        } else {
            m_elements = new CpuBuffer(getFormat(elementFormat));
            m_elements->resize(numElements, true);
        }
        m_rows = new CpuBuffer(getFormat("Vector<" + elementFormat + ">"));
        m_rows->resize(numRows, true);
        m_allocator = new ArrayAllocator(m_rows, m_elements);
        // Until a row has its proxy it has no allocator to take a block from, so this comes before
        // any fill().
        for (std::size_t i = 0; i < numRows; ++i)
            (*this)[i].allocator() = ArrayAllocator::Proxy(m_allocator);
    }

    VectorOf<T>& operator[](std::size_t index) { return static_cast<VectorOf<T>*>(m_rows->ptr())[index]; }
    [[nodiscard]] std::size_t size() const { return m_rows->size(); }
    [[nodiscard]] CpuBuffer& rowBuffer() { return *m_rows; }
    [[nodiscard]] const AbstractFormat* format() const { return m_rows->getFormat(); }
    [[nodiscard]] ArrayAllocator& allocator() { return *m_allocator; }
    [[nodiscard]] std::size_t numAllocated() const { return m_allocator->getNumAllocatedElements(); }
    [[nodiscard]] std::size_t numElements() const { return m_elements->size(); }

    // Appends to what the row holds, counting up from `first`: fill(1, 9, 100) adds 100 to 108 to
    // row 1.
    void fill(std::size_t row, std::size_t count, int first) {
        for (std::size_t i = 0; i < count; ++i)
            (*this)[row].push_back(T(first + static_cast<int>(i)));
    }

    [[nodiscard]] std::vector<T> contents(std::size_t row) {
        return std::vector<T>((*this)[row].begin(), (*this)[row].end());
    }

    // Takes a pointer into the current element buffer; with doubles, a block 64 bytes from its
    // start has index 8.
    [[nodiscard]] std::size_t elementIndexOf(const void* block) const {
        return static_cast<std::size_t>(static_cast<const char*>(block) - static_cast<const char*>(m_elements->ptr())) /
               sizeof(T);
    }

    /// The vectors' blocks lie in the element buffer and apart.
    void expectBlocksApart() {
        // Half-open ranges of element indices. Once they are sorted by their start, comparing
        // neighbours is enough to find an overlap.
        std::vector<std::pair<std::size_t, std::size_t>> blocks;
        for (std::size_t i = 0; i < size(); ++i) {
            // A row without capacity has no block to place.
            if ((*this)[i].capacity() > 0) {
                const std::size_t first = elementIndexOf((*this)[i].ptr());
                blocks.emplace_back(first, first + (*this)[i].capacity());
            }
        }
        std::sort(blocks.begin(), blocks.end());
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            ASSERT_LE(blocks[i].second, numElements());
            if (i > 0) {
                ASSERT_LE(blocks[i - 1].second, blocks[i].first) << "two vectors share elements";
            }
        }
    }

private:
    // The rows go first, and give their blocks back to the allocator.
    vyr::ref_ptr<Buffer> m_owner;
    // Either the CPU copy that belongs to m_owner, or a buffer of its own, in which case m_owner
    // stays null.
    vyr::ref_ptr<CpuBuffer> m_elements;
    vyr::ref_ptr<ArrayAllocator> m_allocator;
    vyr::ref_ptr<CpuBuffer> m_rows;
};

} // namespace vyrData::test
