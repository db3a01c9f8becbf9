#pragma once

#include <vyr/Export.h>
#include <vyr/math/Matrix3x3.h>
#include <vyr/math/Matrix4x4.h>

#include <array>

namespace vyr {

/// A symmetric 3x3 matrix for positive-definite quantities such as inertia. It starts as the identity.
///
/// It stores m00, m01, m02, m12, m22, m11, in that order. Whatever sets it from a full matrix takes the upper triangle
/// and ignores the lower. No index is checked.
class VYR_EXPORT SPDMatrix3x3 {
public:
    using value_type = double;

    static constexpr std::size_t NUM_STORED = 6;

    constexpr SPDMatrix3x3() = default;
    constexpr explicit SPDMatrix3x3(const Vec3& diagonal) { set(diagonal); }
    constexpr explicit SPDMatrix3x3(const Matrix3x3& matrix) { set(matrix); }
    constexpr explicit SPDMatrix3x3(const AffineMatrix4x4& matrix) { set(matrix); }

    constexpr SPDMatrix3x3(double m00, double m01, double m02, double m10, double m11, double m12, double m20,
                           double m21, double m22) {
        set(m00, m01, m02, m10, m11, m12, m20, m21, m22);
    }

    constexpr void makeIdentity() { *this = SPDMatrix3x3(); }
    constexpr void set(const Vec3& diagonal) { set(diagonal.x(), 0, 0, 0, diagonal.y(), 0, 0, 0, diagonal.z()); }
    constexpr void set(const Matrix3x3& matrix) { setUpperTriangle(matrix); }
    constexpr void set(const AffineMatrix4x4& matrix) { setUpperTriangle(matrix); }

    constexpr void set(double m00, double m01, double m02, double /*m10*/, double m11, double m12, double /*m20*/,
                       double /*m21*/, double m22) {
        m_values = {m00, m01, m02, m12, m22, m11};
    }

    constexpr double& operator()(std::size_t row, std::size_t column) { return m_values[positionOf(row, column)]; }
    constexpr double operator()(std::size_t row, std::size_t column) const { return m_values[positionOf(row, column)]; }
    [[nodiscard]] constexpr double* ptr() { return m_values.data(); }
    [[nodiscard]] constexpr const double* ptr() const { return m_values.data(); }
    [[nodiscard]] constexpr Vec3 getDiagonal() const { return {(*this)(0, 0), (*this)(1, 1), (*this)(2, 2)}; }

    constexpr bool operator==(const SPDMatrix3x3&) const = default;
    [[nodiscard]] constexpr bool isIdentity() const { return *this == SPDMatrix3x3(); }
    [[nodiscard]] bool isNaN() const { return detail::hasNaN(ptr(), NUM_STORED); }
    [[nodiscard]] bool isValid() const { return !isNaN(); }

    [[nodiscard]] constexpr double determinant() const {
        const auto [m00, m01, m02, m12, m22, m11] = m_values;
        return m00 * m11 * m22 + 2 * m01 * m02 * m12 - m00 * m12 * m12 - m01 * m01 * m22 - m02 * m02 * m11;
    }

    /// A determinant that is below the machine epsilon or not finite is an Error, and gives the identity. The limit is
    /// absolute, so a sound matrix of very small numbers is refused too.
    [[nodiscard]] SPDMatrix3x3 inverse() const;

    constexpr Vec3 operator*(const Vec3& vector) const {
        const auto [m00, m01, m02, m12, m22, m11] = m_values;
        return {vector.dot({m00, m01, m02}), vector.dot({m01, m11, m12}), vector.dot({m02, m12, m22})};
    }

    [[nodiscard]] constexpr Vec3 preMult(const Vec3& vector) const { return *this * vector; }
    [[nodiscard]] constexpr Vec3 postMult(const Vec3& vector) const { return *this * vector; }

    constexpr SPDMatrix3x3& operator*=(double factor) {
        for (double& value : m_values)
            value *= factor;
        return *this;
    }

    constexpr SPDMatrix3x3& operator+=(const SPDMatrix3x3& other) {
        for (std::size_t i = 0; i < NUM_STORED; ++i)
            m_values[i] += other.m_values[i];
        return *this;
    }

    constexpr SPDMatrix3x3& operator-=(const SPDMatrix3x3& other) { return *this += other * -1; }
    constexpr SPDMatrix3x3& operator/=(double divisor) { return *this *= 1 / divisor; }
    constexpr SPDMatrix3x3 operator*(double factor) const { return SPDMatrix3x3(*this) *= factor; }
    constexpr SPDMatrix3x3 operator/(double divisor) const { return SPDMatrix3x3(*this) /= divisor; }
    constexpr SPDMatrix3x3 operator+(const SPDMatrix3x3& other) const { return SPDMatrix3x3(*this) += other; }
    constexpr SPDMatrix3x3 operator-(const SPDMatrix3x3& other) const { return SPDMatrix3x3(*this) -= other; }

    constexpr void mult(const SPDMatrix3x3& matrix, double factor) { *this = matrix * factor; }
    constexpr void add(const SPDMatrix3x3& a, const SPDMatrix3x3& b) { *this = a + b; }
    constexpr void sub(const SPDMatrix3x3& a, const SPDMatrix3x3& b) { *this = a - b; }

private:
    /// The sum of the indices tells all elements apart except (1, 1) from (0, 2).
    static constexpr std::size_t positionOf(std::size_t row, std::size_t column) {
        return row == 1 && column == 1 ? NUM_STORED - 1 : row + column;
    }

    template <typename Matrix>
    constexpr void setUpperTriangle(const Matrix& m) {
        set(m(0, 0), m(0, 1), m(0, 2), 0, m(1, 1), m(1, 2), 0, 0, m(2, 2));
    }

    std::array<double, NUM_STORED> m_values = {1, 0, 0, 0, 1, 1};
};

static_assert(detail::isStoredAs<double>(SPDMatrix3x3(1, 2, 3, 0, 4, 5, 0, 0, 6), {1, 2, 3, 5, 6, 4}));

} // namespace vyr
