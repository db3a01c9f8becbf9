#pragma once

#include <cstddef>

namespace vyr::detail {

/// The body of ranges, bounds and lines: two values that start at 0. Nothing orders them, and no index is checked.
template <typename T>
class ValuePair {
public:
    using value_type = T;

    constexpr ValuePair() = default;
    constexpr ValuePair(const T& first, const T& second) : m_values{first, second} {}

    constexpr T& operator[](std::size_t index) { return m_values[index]; }
    constexpr const T& operator[](std::size_t index) const { return m_values[index]; }

    constexpr bool operator==(const ValuePair& other) const {
        return m_values[0] == other[0] && m_values[1] == other[1];
    }

private:
    T m_values[2] = {};
};

} // namespace vyr::detail
