/*
 * Tests a symmetric 3x3 matrix that is set from its upper triangle: conversions, arithmetic on its
 * own target, determinant, products and inverse. Results are compared with Eigen or with one
 * constant matrix, and the refusal of a bad inverse is checked both as an exception and as a
 * logged error.
 */
#include "Oracle.h"

#include <support/LogCapture.h>
#include <vyr/math/SPDMatrix3x3.h>

#include <stdexcept>

namespace vyr::test {
namespace {

// The nines stand below the diagonal, where the constructor must ignore them.
constexpr SPDMatrix3x3 SYMMETRIC(1, 2, 3, 9, 4, 5, 9, 9, 6);

TEST(SPDMatrix3x3, TakesTheUpperTriangleAndGivesBoth) {
    EXPECT_EQ(Matrix3x3f(SYMMETRIC), Matrix3x3f(1, 2, 3, 2, 4, 5, 3, 5, 6));
    EXPECT_EQ(SPDMatrix3x3(Matrix3x3(1, 2, 3, 7, 4, 5, 7, 7, 6)), SYMMETRIC);
    EXPECT_EQ(SPDMatrix3x3(AffineMatrix4x4(1, 2, 3, 0, 7, 4, 5, 0, 7, 7, 6, 0, 8, 8, 8, 1)), SYMMETRIC);
    EXPECT_EQ(Matrix3x3(SPDMatrix3x3(SYMMETRIC.getDiagonal())), Matrix3x3(1, 0, 0, 0, 4, 0, 0, 0, 6));
}

TEST(SPDMatrix3x3, ArithmeticMayUseItsOwnTarget) {
    SPDMatrix3x3 m = SYMMETRIC;
    // The factor 2 is an element of m itself. Read again after being doubled, it would multiply
    // the remaining elements by 4.
    m *= m(0, 1);
    EXPECT_EQ(m, SYMMETRIC + SYMMETRIC);
    // From here m is 3, then 1 - 3 = -2, then 4 times SYMMETRIC.
    m.add(SYMMETRIC, m);
    m.sub(SYMMETRIC, m);
    m.mult(m, -2);
    EXPECT_EQ(m / 4, SYMMETRIC);
}

TEST(SPDMatrix3x3, ComparesNumbers) {
    SPDMatrix3x3 m = SYMMETRIC;
    m.makeIdentity();
    // Minus zero still passes as identity, unlike in OrthoMatrix3x3, which compares bytes.
    m(1, 0) = -0.0;
    EXPECT_TRUE(m.isIdentity() && m.isValid());
    m(1, 1) = NOT_A_NUMBER;
    EXPECT_FALSE(m.isIdentity() || m.isValid());
}

TEST(SPDMatrix3x3, InverseAndProductsAgreeWithEigen) {
    Samples samples;
    for (int i = 0; i < NUM_SAMPLES; ++i) {
        const auto root = samples.matrix<OrthoMatrix3x3>();
        // A matrix times its own transpose is symmetric and has no negative eigenvalue.
        const SPDMatrix3x3 m = SPDMatrix3x3(Matrix3x3(root * root.transpose())) + SPDMatrix3x3();
        const Eigen::Matrix3d expected = elementsOf(m);
        const Vec3 v = samples.vector();
        ASSERT_NEAR(m.determinant() / expected.determinant(), 1, TOLERANCE);
        ASSERT_TRUE(isNear(elementsOf(m.inverse()), expected.inverse()));
        ASSERT_TRUE(isNear(m.postMult(v), expected * toEigen(v)));
        ASSERT_EQ(m.preMult(v), m.postMult(v));
    }
}

TEST(SPDMatrix3x3, InverseRefusesADeterminantThatIsTooSmallOrNotFinite) {
    // A determinant of 1e-15 is still accepted, while 1e-17 below is refused.
    EXPECT_DOUBLE_EQ(SPDMatrix3x3(Vec3(1e-15, 1, 1)).inverse()(0, 0), 1e15);
    EXPECT_THROW((void)SPDMatrix3x3(Vec3(0)).inverse(), std::runtime_error);

    const ErrorsDoNotThrow errorsDoNotThrow;
    LogCapture log(Notify::NOTIFY_ERROR);
    // The determinants are 0, -1, 1e-17, NaN and, since 1e330 overflows, infinity. With throwing
    // turned off, each gives the identity and one message.
    for (const Vec3& diagonal : {Vec3(0), Vec3(-1, 1, 1), Vec3(1e-17, 1, 1), Vec3(NOT_A_NUMBER, 1, 1), Vec3(1e110)}) {
        SCOPED_TRACE(diagonal.x());
        EXPECT_TRUE(SPDMatrix3x3(diagonal).inverse().isIdentity());
        EXPECT_EQ(log.take(), "Trying to invert singular SPDMatrix3x3!\n");
    }
}

} // namespace
} // namespace vyr::test
