#pragma once

#include <cstddef>
#include <limits>

namespace vyr {

/// Stands for no index at all.
inline constexpr std::size_t InvalidIndex = std::numeric_limits<std::size_t>::max();

/// The half-open range of indices [begin, end). The default range is empty and lies at the invalid index.
template <typename T>
class IndexRangeT {
public:
    constexpr IndexRangeT() = default;
    constexpr IndexRangeT(T begin, T end) : m_begin(begin), m_end(end) {}

    constexpr void set(T begin, T end) { *this = {begin, end}; }

    [[nodiscard]] constexpr T& begin() { return m_begin; }
    [[nodiscard]] constexpr const T& begin() const { return m_begin; }
    [[nodiscard]] constexpr T& end() { return m_end; }
    [[nodiscard]] constexpr const T& end() const { return m_end; }

    [[nodiscard]] constexpr T size() const { return m_end - m_begin; }
    [[nodiscard]] constexpr bool empty() const { return m_begin == m_end; }
    [[nodiscard]] constexpr bool contains(T index) const { return m_begin <= index && index < m_end; }

    /// An empty range overlaps a range that it lies inside of, or at the end of.
    [[nodiscard]] constexpr bool hasOverlap(const IndexRangeT& other) const {
        return holdsEndOf(other) || other.holdsEndOf(*this);
    }

    constexpr bool operator==(const IndexRangeT&) const = default;

    constexpr IndexRangeT operator+(T offset) const { return IndexRangeT(m_begin + offset, m_end + offset); }
    constexpr IndexRangeT operator-(T offset) const { return IndexRangeT(m_begin - offset, m_end - offset); }
    constexpr IndexRangeT& operator+=(T offset) { return *this = *this + offset; }
    constexpr IndexRangeT& operator-=(T offset) { return *this = *this - offset; }

private:
    [[nodiscard]] constexpr bool holdsEndOf(const IndexRangeT& other) const {
        return m_begin < other.m_end && other.m_end <= m_end;
    }

    T m_begin = std::numeric_limits<T>::max();
    T m_end = std::numeric_limits<T>::max();
};

using IndexRange = IndexRangeT<std::size_t>;

} // namespace vyr
