#pragma once

#include <vyr/math/Layout.h>
#include <vyr/math/Real.h>

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>

namespace vyr {

/// A vector of two, three or four numbers, which start at 0.
///
/// Three components are stored as four. The padding starts at 0 and goes along in copies and conversions; nothing else
/// reads it. No index is checked.
template <typename T, std::size_t N>
class VecT {
    static_assert(N >= 2 && N <= 4);

public:
    using value_type = T;

    static constexpr std::size_t NUM_COMPONENTS = N;

    constexpr VecT() = default;
    constexpr VecT(T x, T y) requires(N == 2) : m_values{x, y} {}
    constexpr VecT(T x, T y, T z) requires(N == 3) : m_values{x, y, z} {}
    constexpr VecT(T x, T y, T z, T w) requires(N == 4) : m_values{x, y, z, w} {}

    constexpr explicit VecT(T everyComponent) {
        forEachIndex([&](std::size_t i) { m_values[i] = everyComponent; });
    }

    template <typename U>
    constexpr explicit VecT(const VecT<U, N>& other) {
        for (std::size_t i = 0; i < NUM_STORED; ++i)
            m_values[i] = static_cast<T>(other[i]);
    }

    [[nodiscard]] constexpr T& x() { return m_values[0]; }
    [[nodiscard]] constexpr T x() const { return m_values[0]; }
    [[nodiscard]] constexpr T& y() { return m_values[1]; }
    [[nodiscard]] constexpr T y() const { return m_values[1]; }
    [[nodiscard]] constexpr T& z() requires(N >= 3) { return m_values[2]; }
    [[nodiscard]] constexpr T z() const requires(N >= 3) { return m_values[2]; }
    [[nodiscard]] constexpr T& w() requires(N == 4) { return m_values[3]; }
    [[nodiscard]] constexpr T w() const requires(N == 4) { return m_values[3]; }

    constexpr T& operator[](std::size_t index) { return m_values[index]; }
    constexpr T operator[](std::size_t index) const { return m_values[index]; }
    [[nodiscard]] constexpr T* ptr() { return m_values; }
    [[nodiscard]] constexpr const T* ptr() const { return m_values; }

    constexpr bool operator==(const VecT& other) const {
        bool isEqual = true;
        forEachIndex([&](std::size_t i) { isEqual = isEqual && m_values[i] == other[i]; });
        return isEqual;
    }

    constexpr VecT& operator+=(const VecT& other) {
        forEachIndex([&](std::size_t i) { m_values[i] += other[i]; });
        return *this;
    }

    constexpr VecT& operator-=(const VecT& other) {
        forEachIndex([&](std::size_t i) { m_values[i] -= other[i]; });
        return *this;
    }

    constexpr VecT& operator*=(T factor) {
        forEachIndex([&](std::size_t i) { m_values[i] *= factor; });
        return *this;
    }

    constexpr VecT& operator/=(T divisor) {
        forEachIndex([&](std::size_t i) { m_values[i] /= divisor; });
        return *this;
    }

    constexpr VecT operator+(const VecT& other) const { return VecT(*this) += other; }
    constexpr VecT operator-(const VecT& other) const { return VecT(*this) -= other; }
    constexpr VecT operator-() const { return *this * static_cast<T>(-1); }
    constexpr VecT operator*(T factor) const { return VecT(*this) *= factor; }
    constexpr VecT operator/(T divisor) const { return VecT(*this) /= divisor; }
    friend constexpr VecT operator*(T factor, const VecT& vector) { return vector * factor; }

    [[nodiscard]] constexpr T dot(const VecT& other) const {
        T sum = x() * other.x();
        forEachIndex<1>([&](std::size_t i) { sum += m_values[i] * other[i]; });
        return sum;
    }

    [[nodiscard]] constexpr VecT cross(const VecT& other) const requires(N == 3) {
        return {y() * other.z() - z() * other.y(), z() * other.x() - x() * other.z(),
                x() * other.y() - y() * other.x()};
    }

    [[nodiscard]] constexpr T length2() const { return dot(*this); }
    [[nodiscard]] T length() const requires std::floating_point<T> { return std::sqrt(length2()); }

    /// Returns the length it had. A vector whose length is 0 or not a number stays as it is.
    T normalize() requires std::floating_point<T> {
        const T oldLength = length();
        if (oldLength > 0)
            *this *= 1 / oldLength;
        return oldLength;
    }

private:
    static constexpr std::size_t NUM_STORED = N == 3 ? 4 : N;

    /// Stands in for a loop, which g++ leaves rolled up at -O2.
    template <std::size_t FIRST = 0, typename Function>
    static constexpr void forEachIndex(Function function) {
        function(FIRST);
        if constexpr (FIRST + 1 < N)
            forEachIndex<FIRST + 1>(function);
    }

    T m_values[NUM_STORED] = {};
};

template <typename T>
using Vec2T = VecT<T, 2>;
template <typename T>
using Vec3T = VecT<T, 3>;
template <typename T>
using Vec4T = VecT<T, 4>;

using Vec2 = Vec2T<Real>;
using Vec3 = Vec3T<Real>;
using Vec4 = Vec4T<Real>;
using Vec2f = Vec2T<float>;
using Vec3f = Vec3T<float>;
using Vec4f = Vec4T<float>;

// The integer vectors are 64 bits wide, like the default formats of the data types they are named after.
using Vec2i = Vec2T<std::int64_t>;
using Vec3i = Vec3T<std::int64_t>;
using Vec4i = Vec4T<std::int64_t>;
using Vec2u = Vec2T<std::uint64_t>;
using Vec3u = Vec3T<std::uint64_t>;
using Vec4u = Vec4T<std::uint64_t>;

static_assert(detail::isStoredAs<double>(Vec2(1, 2), {1, 2}));
static_assert(detail::isStoredAs<double>(Vec3(1, 2, 3), {1, 2, 3, 0}));
static_assert(detail::isStoredAs<double>(Vec4(1, 2, 3, 4), {1, 2, 3, 4}));
static_assert(detail::isStoredAs<float>(Vec3f(1, 2, 3), {1, 2, 3, 0}));
static_assert(detail::isStoredAs<std::int64_t>(Vec3i(), {0, 0, 0, 0}));

} // namespace vyr
