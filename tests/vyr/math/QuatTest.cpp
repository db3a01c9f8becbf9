/*
 * Tests quaternion products, arithmetic, normalizing, angle and axis, turns between directions,
 * and slerp. Random cases are compared with Eigen, whose products run in the opposite order. Fixed
 * cases cover the degenerate input: zero length, vanishing axes, parallel directions and nearly
 * equal rotations.
 */
#include "Oracle.h"

namespace vyr::test {
namespace {

TEST(Quat, ProductsApplyFromLeftToRight) {
    Samples samples;
    for (int i = 0; i < NUM_SAMPLES; ++i) {
        const Quat p = samples.rotation();
        // The length 1.5 makes the division below depend on a true inverse; a mere conjugate would
        // be wrong by a factor of 2.25.
        const Quat q = samples.rotation() * 1.5;
        const Vec3 v = samples.vector();
        ASSERT_TRUE(isNear(p * v, toEigen(p) * toEigen(v)));
        ASSERT_TRUE(isNear(p * q, toEigen(q) * toEigen(p)));
        ASSERT_TRUE(isNear(p.rightMult(q), toEigen(p) * toEigen(q)));
        ASSERT_TRUE(isNear(Quat(p) /= q, toEigen(q).inverse() * toEigen(p)));

        Quat squared = q;
        ASSERT_TRUE(isNear(squared *= squared, toEigen(q) * toEigen(q)));
    }
}

TEST(Quat, BehavesAsFourNumbers) {
    // The steps give (2, 3, 4, 5), (2, 2, 4, 4), (6, 6, 12, 12) and (3, 3, 6, 6). Then 5 goes to
    // index 1, and index 2 grows to 7.
    Quat q(Vec4(1, 2, 3, 4));
    q += Quat(1, 1, 1, 1);
    q -= Quat(0, 1, 0, 1);
    q *= 3;
    q /= 2;
    q.set(5, 1);
    q.at(2) += 1;
    EXPECT_EQ(q.asVec4(), Vec4(3, 5, 7, 6));

    // The order is decided by the first component that differs, starting with x.
    EXPECT_LT(Quat(0, 0, 0, 1), Quat(0, 0, 1, 0));
    EXPECT_LT(Quat(1, 2, 3, 4), Quat(1, 2, 3, 5));
    EXPECT_FALSE(q < q);
    EXPECT_TRUE(Quat(-0.0, 0, 0, 1).zeroRotation());
    // Negating the identity gives w = -1, which is the same rotation but does not count as a zero
    // rotation.
    EXPECT_FALSE((-Quat()).zeroRotation());
}

TEST(Quat, NormalizeLeavesWhatHasNoLength) {
    Quat q(0, 0, 0, 2);
    // normalize returns the length from before. Where that is 0 or NaN it leaves the components
    // alone, as w = 2 shows at the end.
    EXPECT_EQ(q.normalize(), 2);
    EXPECT_EQ(q, Quat());

    q.set(0, 0, 0, 0);
    EXPECT_EQ(q.normalize(), 0);
    EXPECT_EQ(q, Quat(0, 0, 0, 0));

    q.set(NOT_A_NUMBER, 0, 0, 2);
    EXPECT_TRUE(std::isnan(q.normalize()));
    EXPECT_EQ(q.w(), 2);
}

TEST(Quat, AngleAndAxisGoInAndComeOut) {
    Samples samples;
    for (int i = 0; i < NUM_SAMPLES; ++i) {
        // Angles above PI come back as they went in, without being folded into a shorter turn
        // about the opposite axis.
        const double angle = samples.between(0, 2 * PI);
        const Vec3 axis = samples.vector();
        const Quat q = Quat::rotate(angle, axis.x(), axis.y(), axis.z());
        ASSERT_TRUE(isNear(q, turn(angle, axis)));

        double foundAngle = 0;
        Vec3 found;
        (q * 3).getRotate(foundAngle, found.x(), found.y(), found.z());
        ASSERT_NEAR(foundAngle, angle, TOLERANCE);
        ASSERT_TRUE(isNear(found, toEigen(axis).normalized()));
    }
    EXPECT_TRUE(isNear(Quat::rotate(1, {1, 2, 0}, 2, {0, 1, 0}, 3, {1, 0, 1}),
                       turn(3, {1, 0, 1}) * turn(2, {0, 1, 0}) * turn(1, {1, 2, 0})));
}

TEST(Quat, AxisMayVanish) {
    Quat q(1, 2, 3, 4);
    // An axis of length 1e-17 is too short to have a direction and gives the identity, while 1e-15
    // is still normalized.
    q.setRotate(1, 1e-17, 0, 0);
    EXPECT_EQ(q, Quat());
    EXPECT_TRUE(isNear(Quat(1, {1e-15, 0, 0}), turn(1, {1, 0, 0})));

    // Without a vector part there is no axis, so z stands in. Half the angle has cosine w /
    // length: 2 / 2 gives angle 0, and -1 / 1 gives 2 * PI.
    for (const auto& [w, expected] : {std::pair(2.0, 0.0), {-1.0, 2 * PI}}) {
        double angle = 1;
        Vec3 axis;
        Quat(0, 0, 0, w).getRotate(angle, axis);
        EXPECT_EQ(angle, expected);
        EXPECT_EQ(axis, Vec3(0, 0, 1));
    }
}

TEST(Quat, TurnsOneDirectionIntoAnother) {
    Samples samples;
    for (int i = 0; i < NUM_SAMPLES; ++i) {
        const Vec3 from = samples.vector();
        const Vec3 to = samples.vector();
        const Eigen::Vector3d normal = toEigen(from).cross(toEigen(to));
        const Quat q = Quat::rotate(from, to);
        // The turn keeps the length of from, so dividing by it leaves a unit vector to compare.
        ASSERT_TRUE(isNear(q * from / from.length(), toEigen(to).normalized()));
        // The axis must be perpendicular to both vectors and point along their cross product,
        // which makes this the direct way round.
        ASSERT_TRUE(isNear(toEigen(q.asVec3()).normalized(), normal.normalized()));

        // Rounding leaves these two not quite opposite.
        ASSERT_TRUE(isNear(Quat(from, from * -3.3) * from, -toEigen(from)));
    }
}

TEST(Quat, ParallelDirectionsGiveNoTurnOrAHalfTurn) {
    const struct {
        Vec3 from, to;
        Quat expected;
    } cases[] = {
        {{1, 0, 0}, {2, 0, 0}, {0, 0, 0, 1}},        {{1, 0, 0}, {-1, 0, 0}, {0, -1, 0, 0}},
        {{0, 1, 0}, {0, -1, 0}, {1, 0, 0, 0}},       {{0, 0, 1}, {0, 0, -1}, {-1, 0, 0, 0}},
        {{0, 3, 4}, {0, -3, -4}, {0, 0.8, -0.6, 0}}, {{0, 0, 0}, {1, 0, 0}, {0, 0, 0, 0}},
    };
    // Opposite directions leave the axis open, and the table fixes the choice: for (0, 3, 4) it is
    // (0, 0.8, -0.6), which is perpendicular. A zero vector gives the zero quaternion, not the
    // identity.
    for (const auto& [from, to, expected] : cases)
        EXPECT_TRUE(isNear(Quat(from, to), toEigen(expected)));
}

TEST(Quat, SlerpFollowsTheShorterArcAndBeyond) {
    Samples samples;
    for (int i = 0; i < NUM_SAMPLES; ++i) {
        const Quat from = samples.rotation();
        const Quat to = samples.rotation();
        // Values below 0 and above 1 continue the arc past its ends.
        const double t = samples.between(-1, 2);
        Quat q = to;
        q.slerp(t, from, q);
        ASSERT_TRUE(isNear(q, toEigen(from).slerp(t, toEigen(to))));
        // Both ends are the same rotation, so the shorter arc has no length and the result stays
        // at from for any t.
        q.slerp(t, from, -from);
        ASSERT_TRUE(isNear(q, toEigen(from)));
    }

    const Quat close(1e-3, {0, 0, 1});
    Quat q;
    q.slerp(0.25, Quat(), close);
    // So close together, the two are blended linearly and not normalized. The result is about 2e-8
    // shorter than a unit quaternion, far more than the tolerance would hide.
    EXPECT_TRUE(isNear(q, toEigen(Quat() * 0.75 + close * 0.25)));
}

} // namespace
} // namespace vyr::test
