/*
 * Tests 4x4 and 3x3 matrices for products, rotations, inverses and conversions. The typed tests
 * run once with float and once with double, and compare random matrices with what Eigen computes
 * from the same elements. The later tests pin down exact elements: which ones a rotation may
 * write, how precision is lost, and that padding stays out of it.
 */
#include "Oracle.h"

#include <vyr/math/EulerAngles.h>
#include <vyr/math/Matrix3x3.h>

namespace vyr::test {
namespace {

template <typename T>
class Matrices : public testing::Test {
protected:
    static constexpr double PRECISION = std::is_same_v<T, float> ? FLOAT_TOLERANCE : TOLERANCE;

    /// Inverts in place, and allows for the digits that an ill-conditioned matrix must lose.
    static testing::AssertionResult invertsLikeEigen(Matrix4x4T<T> m) {
        // The expected inverse has to be taken first, because the call below overwrites m.
        const Eigen::Matrix4d expected = elementsOf<4>(m).inverse();
        const double condition = elementsOf<4>(m).norm() * expected.norm();
        if (!m.invert(m))
            return testing::AssertionFailure() << "it was refused";
        // The bound grows with the condition number, taken as the product of the norms of the
        // matrix and its inverse. For the identity both norms are 2, so it is 4 * epsilon * 4 * 2
        // = 32 epsilon.
        return isNear(elementsOf<4>(m), expected, 4 * std::numeric_limits<T>::epsilon() * condition * expected.norm());
    }

    Samples m_samples;
};

using Precisions = testing::Types<float, double>;
TYPED_TEST_SUITE(Matrices, Precisions);

TYPED_TEST(Matrices, ProductsAgreeWithEigen) {
    using Affine = AffineMatrix4x4T<TypeParam>;
    const auto a = this->m_samples.template matrix<Affine>();
    const auto b = this->m_samples.template matrix<Affine>();
    Affine product = a * b;
    EXPECT_TRUE(isNear(elementsOf<4>(product), elementsOf<4>(a) * elementsOf<4>(b), this->PRECISION));

    auto small = this->m_samples.template matrix<Matrix3x3T<TypeParam>>();
    // Computed before the product below, which uses the same matrix as both operands and target.
    const Eigen::Matrix3d squared = elementsOf(small) * elementsOf(small);
    EXPECT_TRUE(isNear(elementsOf(small *= small), squared, this->PRECISION));
}

TYPED_TEST(Matrices, RotationGoesInAndComesOutWithPositiveW) {
    for (int i = 0; i < NUM_SAMPLES; ++i) {
        const Quat q = this->m_samples.rotation();
        Matrix4x4T<TypeParam> m;
        ASSERT_TRUE(rotatesLike(m.setRotate(q * 3), toEigen(q), this->PRECISION));
        ASSERT_TRUE(rotatesLike(Matrix3x3T<TypeParam>().set(q), toEigen(q), this->PRECISION));

        Quat found;
        m.get(found);
        // A matrix cannot tell q from -q. This conversion picks the one with positive w, unlike
        // OrthoMatrix3x3, which makes the largest component positive.
        ASSERT_TRUE(isNear(found, toEigen(q.w() > 0 ? q : -q), this->PRECISION));
    }
}

TYPED_TEST(Matrices, InverseAgreesWithEigen) {
    for (int i = 0; i < NUM_SAMPLES; ++i) {
        auto m = this->m_samples.template matrix<Matrix4x4T<TypeParam>>();
        ASSERT_TRUE(this->invertsLikeEigen(m));
        // The steps approach an affine matrix one condition at a time: a corner of 1 with a full
        // last column, then a cleared column with a corner of 1.0005, and finally both. Treating
        // 1.0005 as 1 would give a corner of 1 in the inverse instead of about 0.9995.
        m(3, 3) = 1;
        ASSERT_TRUE(this->invertsLikeEigen(m));
        m(0, 3) = m(1, 3) = m(2, 3) = 0;
        m(3, 3) = 1.0005f;
        ASSERT_TRUE(this->invertsLikeEigen(m));
        m(3, 3) = 1;
        ASSERT_TRUE(this->invertsLikeEigen(m));

        m.invert(m);
        // The checks above worked on copies, so m is still affine here. Its inverse must have this
        // last column exactly, not just within rounding.
        ASSERT_EQ(elementsOf<4>(m).col(3), Eigen::Vector4d(0, 0, 0, 1));
    }
}

TYPED_TEST(Matrices, ProjectiveMatrixWithASingularBlockHasAnInverse) {
    // The third row of the upper-left block is zero, yet the whole determinant is 2 * 3 * (0 * 0 -
    // (-1) * 0.5) = 3, so a singular block alone is no reason to refuse.
    EXPECT_TRUE(this->invertsLikeEigen({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, -1, 0, 0, 0.5, 0}));
}

TYPED_TEST(Matrices, InvertReportsWhatItCannotDo) {
    // The cube of this value is 1000 times the largest finite number, so the determinant of the
    // last case overflows. The other cases are an affine matrix whose second row is twice the
    // first, a projective one with equal first and last rows, and a NaN in the last row.
    const double huge = 10 * std::cbrt(std::numeric_limits<TypeParam>::max());
    const Matrix4x4T<TypeParam> cases[] = {
        {1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 1, 1, 1, 1},
        {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1},
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, NOT_A_NUMBER, 0, 0, 1},
        {huge, 0, 0, 0, 0, huge, 0, 0, 0, 0, huge, 0, 0, 0, 0, 1},
    };
    for (const auto& m : cases)
        EXPECT_FALSE(Matrix4x4T<TypeParam>().invert(m)) << elementsOf<4>(m);
}

TEST(Matrices4x4, RotationsLeaveTheOtherElementsUnlessAQuaternionWritesThem) {
    const AffineMatrix4x4 before(9, 9, 9, 4, 9, 9, 9, 5, 9, 9, 9, 6, 1, 2, 3, 7);
    const Quat q(0.5, 0.5, 0.5, 0.5);
    AffineMatrix4x4 expected(0, 1, 0, 4, 0, 0, 1, 5, 1, 0, 0, 6, 1, 2, 3, 7);
    // Setting a rotation replaces the nines and nothing else; the last row and column keep their
    // values.
    EXPECT_EQ(AffineMatrix4x4(before).setRotate(q), expected);
    EXPECT_EQ(Quat(expected), q);

    AffineMatrix4x4 m = before;
    EulerAngles(q).get(m);
    EXPECT_TRUE(isNear(elementsOf<4>(m), elementsOf<4>(expected)));

    m = before;
    q.get(m);
    EXPECT_NE(m, expected);
    // A quaternion's get also clears the first three elements of the last row, while 4, 5, 6 and 7
    // stay.
    expected.setRow(3, {0, 0, 0, 7});
    EXPECT_EQ(m, expected);
}

TEST(Matrices4x4, ConvertBetweenKindsAndPrecisions) {
    const Matrix4x4 m(0.1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(AffineMatrix4x4(m), m);
    // 0.1 has no exact form in either precision, so exact equality shows that each element is
    // rounded to float just as a cast does.
    EXPECT_EQ(elementsOf<4>(AffineMatrix4x4f(m)), elementsOf<4>(m).cast<float>().cast<double>());
}

TEST(Matrices3x3, PaddingIsNeitherWrittenNorRead) {
    Matrix3x3 m;
    // Index 7 lies behind the three elements of the second row. It must survive set, and the
    // comparison below must ignore it.
    m.ptr()[7] = 5;
    m.set(Quat(0.5, 0.5, 0.5, 0.5));
    EXPECT_EQ(m.ptr()[7], 5);
    EXPECT_EQ(m, Matrix3x3(0, 1, 0, 0, 0, 1, 1, 0, 0));
}

} // namespace
} // namespace vyr::test
