#pragma once

#include <vyr/math/Vec.h>

namespace vyr {

/// The four coefficients of a plane: those of x, y and z, then the constant. It starts as the plane z = 0.
template <typename T>
class PlaneT {
public:
    using value_type = T;

    constexpr PlaneT() = default;
    constexpr PlaneT(T a, T b, T c, T d) : m_coefficients(a, b, c, d) {}

    constexpr T& operator[](std::size_t index) { return m_coefficients[index]; }
    constexpr T operator[](std::size_t index) const { return m_coefficients[index]; }

    constexpr bool operator==(const PlaneT&) const = default;

private:
    Vec4T<T> m_coefficients{0, 0, 1, 0};
};

using Plane = PlaneT<Real>;
using Planef = PlaneT<float>;

static_assert(detail::isStoredAs<double>(Plane(1, 2, 3, 4), {1, 2, 3, 4}));
static_assert(detail::isStoredAs<float>(Planef(), {0, 0, 1, 0}));

} // namespace vyr
