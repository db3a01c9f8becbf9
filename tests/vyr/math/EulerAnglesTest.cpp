/*
 * Checks Euler angles in 24 conventions against rotations that Eigen composes from the letters of
 * the convention's name. The table pairs each code with its name, and the parameterized fixture
 * turns the name into axes, an order of multiplication and a range for the middle angle. Away from
 * gimbal lock the tests compare angle by angle; at or near it they compare whole rotations,
 * because the outer angles are no longer unique there. The remaining tests cover raw codes,
 * conversion into a preset convention, the absence of a convention, and random angles.
 */
#include "Oracle.h"

#include <vyr/math/EulerAngles.h>

#include <cstdlib>
#include <string>

namespace vyr::test {
namespace {

struct Convention {
    EulerAngles::EulerConvention code;
    std::string name;
};

// The name is made from the same token as the code, so the two cannot drift apart.
#define NAMED(code) (Convention{EulerAngles::code, #code})
const Convention CONVENTIONS[] = {
    NAMED(XYZs), NAMED(ZYXr), NAMED(XYXs), NAMED(XYXr), NAMED(XZYs), NAMED(YZXr), NAMED(XZXs), NAMED(XZXr),
    NAMED(YZXs), NAMED(XZYr), NAMED(YZYs), NAMED(YZYr), NAMED(YXZs), NAMED(ZXYr), NAMED(YXYs), NAMED(YXYr),
    NAMED(ZXYs), NAMED(YXZr), NAMED(ZXZs), NAMED(ZXZr), NAMED(ZYXs), NAMED(XYZr), NAMED(ZYZs), NAMED(ZYZr),
};

Eigen::Vector3d anglesOf(const EulerAngles& angles) {
    return {angles.x(), angles.y(), angles.z()};
}

/// Knows a convention by its name alone.
class EveryConvention : public testing::TestWithParam<Convention> {
protected:
    // Angle i turns about the axis of letter i, with X, Y and Z becoming 0, 1 and 2. Eigen applies
    // the right factor first, so a static convention puts each new turn on the left, about fixed
    // axes, and a rotating one puts it on the right, about axes already turned. XYZs with angles
    // (a, b, c) is therefore the same rotation as ZYXr with (c, b, a).
    Eigen::Quaterniond rotationOf(const EulerAngles& angles) const {
        Eigen::Quaterniond product = Eigen::Quaterniond::Identity();
        for (int i = 0; i < 3; ++i) {
            const Eigen::Quaterniond next(Eigen::AngleAxisd(angles[i], Eigen::Vector3d::Unit(m_name[i] - 'X')));
            product = m_isStatic ? next * product : product * next;
        }
        return product;
    }

    /// The middle angle comes back in the half turn from here up, and is at gimbal lock at both its ends.
    double lowestMiddleAngle() const {
        // With three different axes, lock occurs where the middle angle is a quarter turn either
        // way, so the range runs from -PI/2 to PI/2.
        if (m_name[0] != m_name[2])
            return -PI / 2;
        // Even means that the second axis follows the first in the cycle X, Y, Z. XYX gives (1 +
        // 3) % 3 = 1 and starts at 0; XZX gives (2 + 3) % 3 = 2 and starts at -PI. Adding 3 keeps
        // the remainder positive: ZXZ has a difference of -2, which becomes 1.
        const bool isEven = (m_name[1] - m_name[0] + 3) % 3 == 1;
        return isEven ? 0 : -PI;
    }

    const EulerAngles::EulerConvention m_code = GetParam().code;
    // Must stay declared before m_isStatic, whose initializer reads its fourth letter.
    const std::string m_name = GetParam().name;
    const bool m_isStatic = m_name[3] == 's';
    Samples m_samples;
};

INSTANTIATE_TEST_SUITE_P(EulerAngles, EveryConvention, testing::ValuesIn(CONVENTIONS),
                         [](const auto& instance) { return instance.param.name; });

TEST_P(EveryConvention, GoesToQuaternionsAndMatricesAndBack) {
    for (int i = 0; i < NUM_SAMPLES; ++i) {
        // Staying 0.05 away from both ends keeps clear of gimbal lock, so the angles that come
        // back can be compared one by one.
        const double middle = lowestMiddleAngle() + m_samples.between(0.05, PI - 0.05);
        const EulerAngles angles{m_samples.angle(), middle, m_samples.angle(), m_code};
        const Eigen::Quaterniond expected = rotationOf(angles);
        const Quat q(angles);
        const OrthoMatrix3x3 ortho(angles);
        Matrix4x4 wide;
        Matrix4x4f narrow;
        ASSERT_TRUE(angles.get(wide) && angles.get(narrow));

        ASSERT_TRUE(isNear(q, expected));
        ASSERT_TRUE(rotatesLike(ortho, expected));
        ASSERT_TRUE(rotatesLike(wide, expected));
        ASSERT_TRUE(rotatesLike(narrow, expected, FLOAT_TOLERANCE));

        // The factor 3 shows that the length of the quaternion does not affect the angles.
        ASSERT_TRUE(isNear(anglesOf(EulerAngles(q * 3, m_code)), anglesOf(angles)));
        ASSERT_TRUE(isNear(anglesOf(EulerAngles(ortho, m_code)), anglesOf(angles)));
        ASSERT_TRUE(isNear(anglesOf(EulerAngles(wide, m_code)), anglesOf(angles)));
        ASSERT_TRUE(isNear(anglesOf(EulerAngles().set(narrow, m_code)), anglesOf(angles), FLOAT_TOLERANCE));
    }
}

TEST_P(EveryConvention, AtGimbalLockOneOuterAngleCarriesBoth) {
    for (const double middle : {lowestMiddleAngle(), lowestMiddleAngle() + PI}) {
        const EulerAngles angles{m_samples.angle(), middle, m_samples.angle(), m_code};
        for (const EulerAngles& found :
             {EulerAngles(OrthoMatrix3x3(angles), m_code), EulerAngles(Quat(angles), m_code)}) {
            // At lock just a combination of the two outer angles is defined. The conversion sets
            // one of them to exactly 0, z for static and x for rotating conventions, and the other
            // takes up the whole turn.
            EXPECT_EQ(m_isStatic ? found.z() : found.x(), 0);
            EXPECT_NEAR(rotationOf(found).angularDistance(rotationOf(angles)), 0, TOLERANCE);
        }
    }
}

TEST_P(EveryConvention, NearGimbalLockRoundingNoiseDoesNotChangeTheRotation) {
    for (const double offset : {0.0, 1e-14, 1e-10, 1e-6, PI - 1e-14, PI}) {
        SCOPED_TRACE(offset);
        const EulerAngles angles{m_samples.angle(), lowestMiddleAngle() + offset, m_samples.angle(), m_code};
        const Eigen::Quaterniond expected = rotationOf(angles);
        const Quat detour = m_samples.rotation();
        // Dividing by the detour and multiplying it back gives the same rotation with rounding
        // errors added. An input that is exactly at lock thus arrives slightly beside it.
        const Quat rest = Quat(angles) / detour;
        const Matrix4x4f narrow = Matrix4x4f().setRotate(rest) * Matrix4x4f().setRotate(detour);

        // Near lock a tiny error can move the outer angles far, so the test measures the angle
        // between the rotations, which also ignores the sign of the quaternion.
        EXPECT_NEAR(rotationOf(EulerAngles(rest * detour, m_code)).angularDistance(expected), 0, TOLERANCE);
        EXPECT_NEAR(rotationOf(EulerAngles().set(narrow, m_code)).angularDistance(expected), 0, FLOAT_TOLERANCE);
    }
}

TEST(EulerAngles, CodesOutOfRangeAreReplacedAsNumbersAndDecodedAsConventions) {
    EXPECT_EQ(EulerAngles(0, 0, 0, 23).getOrder(), EulerAngles::ZYZr);
    // The integer constructor replaces a code outside 0 to 23 with XYZs.
    EXPECT_EQ(EulerAngles(0, 0, 0, 24).getOrder(), EulerAngles::XYZs);
    EXPECT_EQ(EulerAngles(0, 0, 0, -1).getOrder(), EulerAngles::XYZs);

    // Given as an enum value, the code is not replaced: 29 and 37 both decode like code 5.
    for (const int code : {24 + 5, 32 + 5})
        EXPECT_EQ(Quat(EulerAngles(1, 2, 3, EulerAngles::EulerConvention{code})), Quat(EulerAngles(1, 2, 3, 5)));
}

TEST(EulerAngles, OtherTypesConvertIntoTheConventionTheAnglesHave) {
    const EulerAngles expected(Vec3(0.1, 0.2, 0.3), EulerAngles::YZXr);
    EulerAngles fromQuat(EulerAngles::YZXr);
    EulerAngles fromMatrix(EulerAngles::YZXr);
    // The target's own convention decides the result, so it has to be set before the call. The
    // middle angle 0.2 lies inside the range for YZX, so the same three angles come back.
    Quat(expected).get(fromQuat);
    OrthoMatrix3x3(expected).get(fromMatrix);
    EXPECT_TRUE(isNear(anglesOf(fromQuat), anglesOf(expected)));
    EXPECT_TRUE(isNear(anglesOf(fromMatrix), anglesOf(expected)));
}

TEST(EulerAngles, WithoutAConventionNothingIsConverted) {
    EulerAngles angles(1, 2, 3, EulerAngles::NO_CONVENTION);
    Quat q(0.5, 0.5, 0.5, 0.5);
    OrthoMatrix3x3 matrix(q);

    // The failed conversions must leave their targets as they were: q keeps its halves, and the
    // matrix still equals the one built from q.
    EXPECT_FALSE(angles.get(q));
    EXPECT_FALSE(angles.get(matrix));
    EXPECT_EQ(q.set(angles), Quat(0.5, 0.5, 0.5, 0.5));
    EXPECT_EQ(matrix.set(angles), OrthoMatrix3x3(q));
    EXPECT_EQ(anglesOf(angles.set(q)), Eigen::Vector3d(1, 2, 3));

    // A constructor has no earlier value to keep, so it falls back to no rotation, or to three
    // zero angles.
    EXPECT_TRUE(Quat(angles).zeroRotation());
    EXPECT_TRUE(OrthoMatrix3x3(angles).isIdentity());
    EXPECT_EQ(anglesOf(EulerAngles(q, EulerAngles::NO_CONVENTION)), Eigen::Vector3d(0, 0, 0));
}

TEST(EulerAngles, RandomSpansItsLimitsAndFollowsTheCallersSeed) {
    // Draws the numbers in advance and then reseeds, so that the call below sees the same
    // sequence.
    std::srand(7);
    const double firstDraw = std::rand() / static_cast<double>(RAND_MAX);
    const double secondDraw = std::rand() / static_cast<double>(RAND_MAX);
    std::srand(7);
    const EulerAngles angles = EulerAngles::random({0.1, -1, 2}, {0.1, 1, 5}, EulerAngles::ZXZr);

    EXPECT_EQ(angles.x(), 0.1);
    // The second draw goes to y and the first to z, so the order of the draws inside random
    // matters to callers who fix a seed. For z the limits 2 and 5 give 2 + 3 * draw.
    EXPECT_NEAR(angles.y(), -1 + 2 * secondDraw, TOLERANCE);
    EXPECT_NEAR(angles.z(), 2 + 3 * firstDraw, TOLERANCE);
    EXPECT_EQ(angles.getOrder(), EulerAngles::ZXZr);
}

} // namespace
} // namespace vyr::test
