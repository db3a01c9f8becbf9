#pragma once

#include <vyr/math/ValuePair.h>
#include <vyr/math/Vec.h>

namespace vyr {

/// An axis-aligned box, given by two corners that are numbers or vectors.
template <typename T>
class BoundT : public detail::ValuePair<T> {
public:
    using detail::ValuePair<T>::ValuePair;

    [[nodiscard]] constexpr T& min() { return (*this)[0]; }
    [[nodiscard]] constexpr const T& min() const { return (*this)[0]; }
    [[nodiscard]] constexpr T& max() { return (*this)[1]; }
    [[nodiscard]] constexpr const T& max() const { return (*this)[1]; }
};

using Bound1 = BoundT<Real>;
using Bound2 = BoundT<Vec2>;
using Bound3 = BoundT<Vec3>;
using Bound1f = BoundT<float>;
using Bound2f = BoundT<Vec2f>;
using Bound3f = BoundT<Vec3f>;
using Bound1i = BoundT<std::int64_t>;
using Bound2i = BoundT<Vec2i>;
using Bound3i = BoundT<Vec3i>;
using Bound1u = BoundT<std::uint64_t>;
using Bound2u = BoundT<Vec2u>;
using Bound3u = BoundT<Vec3u>;

static_assert(detail::isStoredAs<double>(Bound1(), {0, 0}));
static_assert(detail::isStoredAs<float>(Bound2f({1, 2}, {3, 4}), {1, 2, 3, 4}));
static_assert(detail::isStoredAs<double>(Bound3({1, 2, 3}, {4, 5, 6}), {1, 2, 3, 0, 4, 5, 6, 0}));

} // namespace vyr
