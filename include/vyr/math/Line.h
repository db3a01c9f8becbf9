#pragma once

#include <vyr/math/ValuePair.h>
#include <vyr/math/Vec.h>

namespace vyr {

/// The segment between two points.
template <typename Point>
class LineT : public detail::ValuePair<Point> {
public:
    using detail::ValuePair<Point>::ValuePair;

    [[nodiscard]] constexpr Point& start() { return (*this)[0]; }
    [[nodiscard]] constexpr const Point& start() const { return (*this)[0]; }
    [[nodiscard]] constexpr Point& end() { return (*this)[1]; }
    [[nodiscard]] constexpr const Point& end() const { return (*this)[1]; }
};

using Line = LineT<Vec3>;
using Linef = LineT<Vec3f>;

static_assert(detail::isStoredAs<double>(Line({1, 2, 3}, {4, 5, 6}), {1, 2, 3, 0, 4, 5, 6, 0}));
static_assert(detail::isStoredAs<float>(Linef(), {0, 0, 0, 0, 0, 0, 0, 0}));

} // namespace vyr
