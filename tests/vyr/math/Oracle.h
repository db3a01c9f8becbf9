/*
 * Supplies the math tests with repeatable random input, conversions into Eigen types and tolerant
 * comparisons. A test draws values from Samples, computes the expected result in Eigen and hands
 * both to isNear or rotatesLike. These all end in the one isNear for dynamic matrices, which
 * compares the norm of the difference and prints both sides on failure.
 */
#pragma once

#include <vyr/math/Matrix4x4.h>

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <limits>
#include <numbers>
#include <random>

// Eigen is the independent judge of these tests. Its products apply from right to left and its matrices act on column
// vectors, so a rotation matrix of ours is the transpose of its own.
namespace vyr::test {

inline constexpr double PI = std::numbers::pi;
inline constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
inline constexpr double TOLERANCE = 1e-12;
inline constexpr double FLOAT_TOLERANCE = 1e-5;
inline constexpr int NUM_SAMPLES = 200;

/// Gives the same numbers in every run.
class Samples {
public:
    // Each draw advances the shared engine, so an additional call changes the numbers that come
    // after it in the same test.
    double between(double min, double max) { return std::uniform_real_distribution(min, max)(m_engine); }
    double angle() { return between(-PI, PI); }
    // Braces fix the order of the draws as x, y, z; function arguments in parentheses would leave
    // it open.
    Vec3 vector() { return {between(-2, 2), between(-2, 2), between(-2, 2)}; }

    // Both signs of w occur, so tests that get a quaternion back from a matrix must settle the
    // sign themselves.
    Quat rotation() {
        Quat q{between(-1, 1), between(-1, 1), between(-1, 1), between(-1, 1)};
        q.normalize();
        return q;
    }

    template <typename Matrix>
    Matrix matrix() {
        // The elements are arbitrary, so even an OrthoMatrix3x3 filled here is not a rotation.
        // They are drawn as doubles and then narrowed, which gives float and double tests the same
        // input up to rounding.
        Matrix m;
        for (std::size_t row = 0; row < Matrix::Row::NUM_COMPONENTS; ++row) {
            for (std::size_t column = 0; column < Matrix::Row::NUM_COMPONENTS; ++column)
                m(row, column) = static_cast<typename Matrix::value_type>(between(-2, 2));
        }
        return m;
    }

private:
    std::mt19937 m_engine{1};
};

inline Eigen::Vector3d toEigen(const Vec3& v) {
    return {v.x(), v.y(), v.z()};
}

inline Eigen::Quaterniond toEigen(const Quat& q) {
    // Eigen's constructor takes w first, although its coeffs() are stored as x, y, z, w like ours.
    return {q.w(), q.x(), q.y(), q.z()};
}

/// The upper-left N x N elements as they stand.
template <int N = 3, typename Matrix>
Eigen::Matrix<double, N, N> elementsOf(const Matrix& m) {
    // The expression refers to m and is evaluated into the returned matrix, so nothing refers to m
    // afterwards.
    return Eigen::Matrix<double, N, N>::NullaryExpr(
        [&](Eigen::Index row, Eigen::Index column) { return m(row, column); });
}

inline Eigen::Quaterniond turn(double angle, const Vec3& axis) {
    // AngleAxis needs a unit axis; normalizing here lets tests pass one of any length but zero.
    return Eigen::Quaterniond(Eigen::AngleAxisd(angle, toEigen(axis).normalized()));
}

inline testing::AssertionResult isNear(const Eigen::MatrixXd& actual, const Eigen::MatrixXd& expected,
                                       double tolerance = TOLERANCE) {
    // A NaN in either matrix makes this comparison false, so it counts as a failure.
    if ((actual - expected).norm() <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "got\n" << actual << "\ninstead of\n" << expected;
}

inline testing::AssertionResult isNear(const Vec3& actual, const Eigen::Vector3d& expected) {
    return isNear(toEigen(actual), expected);
}

/// The sign counts.
inline testing::AssertionResult isNear(const Quat& actual, const Eigen::Quaterniond& expected,
                                       double tolerance = TOLERANCE) {
    return isNear(toEigen(actual).coeffs(), expected.coeffs(), tolerance);
}

template <typename Matrix>
testing::AssertionResult rotatesLike(const Matrix& actual, const Eigen::Quaterniond& expected,
                                     double tolerance = TOLERANCE) {
    // Just the upper-left 3 x 3 elements are looked at, so a 4x4 matrix passes whatever its last
    // row and column hold.
    return isNear(elementsOf(actual), expected.toRotationMatrix().transpose(), tolerance);
}

} // namespace vyr::test
