/*
 * Tests vector arithmetic by hand-computed values and by comparison with Eigen, then the plain
 * value types built on vectors. Particular attention goes to the fourth, unused slot of a Vec3 and
 * to divisors taken from the vector itself.
 */
#include "Oracle.h"

#include <vyr/math/Bound.h>
#include <vyr/math/Line.h>
#include <vyr/math/Plane.h>
#include <vyr/math/Range.h>

namespace vyr::test {
namespace {

TEST(Vec, ArithmeticGoesComponentByComponent) {
    Vec3 position(1, 2, 3);
    position += Vec3(2, 4, -8) * 0.5;
    EXPECT_EQ(position, Vec3(2, 4, -1));
    EXPECT_EQ(2 * Vec2f(1, 2) - Vec2f(5), Vec2f(-3, -1));
    // Integer division truncates towards zero: -13 / 3 is -4, and adding 1 gives -3.
    EXPECT_EQ(-Vec4i(3, 6, 9, 13) / 3 + Vec4i(1), Vec4i(0, -1, -2, -3));
    EXPECT_NE(Vec4(1, 2, 3, 4), Vec4(1, 2, 3, 5));

    // The divisor is read from the vector being changed. It must stay 2 for y and z after x has
    // become 1.
    position /= position.x();
    EXPECT_EQ(position, Vec3(1, 2, -0.5));
}

TEST(Vec, ProductsAndLengthsAgreeWithEigen) {
    Samples samples;
    Vec3 a = samples.vector();
    const Vec3 b = samples.vector();
    const Eigen::Vector3d expected = toEigen(a);

    EXPECT_NEAR(a.dot(b), expected.dot(toEigen(b)), TOLERANCE);
    EXPECT_TRUE(isNear(a.cross(b), expected.cross(toEigen(b))));
    EXPECT_NEAR(a.normalize(), expected.norm(), TOLERANCE);
    EXPECT_TRUE(isNear(a, expected.normalized()));
}

TEST(Vec, PaddingIsCarriedAlongButNeverComputedWith) {
    // Dividing the padding too would turn 0 / 0.0 into NaN.
    EXPECT_EQ((Vec3(7) / 0.0).ptr()[3], 0);

    Vec3 padded(2, 3, 6);
    padded.ptr()[3] = 9;
    EXPECT_EQ(padded, Vec3(2, 3, 6));
    // 4 + 9 + 36 = 49, so the 9 in the padding does not count.
    EXPECT_EQ(padded.length(), 7);
    EXPECT_TRUE(detail::isStoredAs<float>(Vec3f(padded), {2, 3, 6, 9}));
}

TEST(Shapes, HoldTheirValuesAsGiven) {
    // Limits in the wrong order are neither swapped nor rejected.
    const Range<double> range(2, 1);
    EXPECT_EQ(std::pair(range.lower(), range.upper()), std::pair(2.0, 1.0));

    Bound2i bound;
    bound.min() = {3, 4};
    bound.max().y() = -1;
    EXPECT_EQ(bound, Bound2i({3, 4}, {0, -1}));
    EXPECT_NE(bound, Bound2i({3, 4}, {0, 0}));

    const Line line({1, 2, 3}, {5, 5, 5});
    EXPECT_EQ(line.end() - line.start(), Vec3(4, 3, 2));

    Plane plane;
    plane[3] = 5;
    EXPECT_EQ(plane, Plane(0, 0, 1, 5));
}

} // namespace
} // namespace vyr::test
