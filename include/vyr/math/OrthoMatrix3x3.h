#pragma once

#include <vyr/Export.h>
#include <vyr/math/Quat.h>
#include <vyr/math/SquareMatrix.h>

#include <cstring>

namespace vyr {

/// A rotation matrix. preMult(v) rotates a vector; postMult(v) and the operator * rotate it back.
///
/// Nothing keeps it orthonormal, which inverse() and the conversions count on. Comparisons go by the stored bytes:
/// 0.0 differs from -0.0, a NaN equals itself, and the order is not that of the numbers.
class VYR_EXPORT OrthoMatrix3x3 : public detail::SquareMatrix<OrthoMatrix3x3, double, 3> {
public:
    using SquareMatrix::SquareMatrix;
    using SquareMatrix::operator*;
    using SquareMatrix::preMult;

    constexpr OrthoMatrix3x3() = default;
    constexpr explicit OrthoMatrix3x3(const double* elements) { set(elements); }
    explicit OrthoMatrix3x3(const Quat& rotation) { set(rotation); }
    explicit OrthoMatrix3x3(const EulerAngles& angles) { set(angles); }

    // These take what Quat::setRotate() takes.
    [[nodiscard]] static OrthoMatrix3x3 rotate(double angle, const Vec3& axis) {
        return OrthoMatrix3x3(Quat(angle, axis));
    }
    [[nodiscard]] static OrthoMatrix3x3 rotate(double angle, double x, double y, double z) {
        return rotate(angle, Vec3(x, y, z));
    }
    [[nodiscard]] static OrthoMatrix3x3 rotate(const Vec3& from, const Vec3& to) {
        return OrthoMatrix3x3(Quat(from, to));
    }
    [[nodiscard]] static OrthoMatrix3x3 rotate(double angle1, const Vec3& axis1, double angle2, const Vec3& axis2,
                                               double angle3, const Vec3& axis3) {
        return OrthoMatrix3x3(Quat(angle1, axis1, angle2, axis2, angle3, axis3));
    }

    void setRotate(const Quat& rotation) { set(rotation); }
    void setRotate(double angle, const Vec3& axis) { *this = rotate(angle, axis); }
    void setRotate(double angle, double x, double y, double z) { *this = rotate(angle, x, y, z); }
    void setRotate(const Vec3& from, const Vec3& to) { *this = rotate(from, to); }

    void setRotate(double angle1, const Vec3& axis1, double angle2, const Vec3& axis2, double angle3,
                   const Vec3& axis3) {
        *this = rotate(angle1, axis1, angle2, axis2, angle3, axis3);
    }

    constexpr void setIdentity() { *this = OrthoMatrix3x3(); }
    constexpr void set(const OrthoMatrix3x3& other) { *this = other; }

    /// Takes nine numbers, row by row.
    constexpr void set(const double* elements) { setElements(elements); }

    constexpr void set(double m00, double m01, double m02, double m10, double m11, double m12, double m20, double m21,
                       double m22) {
        *this = {m00, m01, m02, m10, m11, m12, m20, m21, m22};
    }

    /// The quaternion may have any length. The zero quaternion gives the identity.
    OrthoMatrix3x3& set(const Quat& rotation);

    /// Angles without a convention change nothing.
    OrthoMatrix3x3& set(const EulerAngles& angles);

    /// Of the two quaternions of the rotation, the one whose largest component is positive.
    [[nodiscard]] Quat get() const;
    void get(Quat& rotation) const { rotation = get(); }

    /// The angles keep their convention.
    void get(EulerAngles& angles) const;

    constexpr void setColumn(std::size_t column, const Vec3& values) {
        for (std::size_t row = 0; row < Vec3::NUM_COMPONENTS; ++row)
            (*this)(row, column) = values[row];
    }

    /// The diagonal.
    [[nodiscard]] constexpr Vec3 getScale() const { return {(*this)(0, 0), (*this)(1, 1), (*this)(2, 2)}; }

    [[nodiscard]] bool isNaN() const { return detail::hasNaN(ptr(), NUM_ELEMENTS); }
    [[nodiscard]] bool isValid() const { return !isNaN(); }
    [[nodiscard]] bool isIdentity() const { return *this == OrthoMatrix3x3(); }

    [[nodiscard]] int compare(const OrthoMatrix3x3& other) const {
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): equality is that of the bits, and so is the order.
        return std::memcmp(ptr(), other.ptr(), NUM_ELEMENTS * sizeof(double));
    }

    bool operator==(const OrthoMatrix3x3& other) const { return compare(other) == 0; }
    bool operator<(const OrthoMatrix3x3& other) const { return compare(other) < 0; }

    [[nodiscard]] constexpr OrthoMatrix3x3 transpose() const {
        OrthoMatrix3x3 transposed;
        for (std::size_t row = 0; row < Vec3::NUM_COMPONENTS; ++row)
            transposed.setColumn(row, getRow(row));
        return transposed;
    }

    [[nodiscard]] constexpr OrthoMatrix3x3 inverse() const { return transpose(); }

    /// Becomes the inverse of `matrix`, which never fails.
    constexpr bool invert(const OrthoMatrix3x3& matrix) {
        *this = matrix.inverse();
        return true;
    }

    constexpr bool invert_3x3_new(const OrthoMatrix3x3& matrix) { return invert(matrix); }

    constexpr void mult(const OrthoMatrix3x3& a, const OrthoMatrix3x3& b) { *this = a * b; }
    constexpr void preMult(const OrthoMatrix3x3& other) { mult(other, *this); }
    constexpr void postMult(const OrthoMatrix3x3& other) { mult(*this, other); }

    /// The matrix times the column vector.
    [[nodiscard]] constexpr Vec3 postMult(const Vec3& vector) const {
        return {getRow(0).dot(vector), getRow(1).dot(vector), getRow(2).dot(vector)};
    }

    constexpr Vec3 operator*(const Vec3& vector) const { return postMult(vector); }

private:
    static constexpr std::size_t NUM_ELEMENTS = 9;
};

static_assert(detail::isStoredAs<double>(OrthoMatrix3x3(1, 2, 3, 4, 5, 6, 7, 8, 9), {1, 2, 3, 4, 5, 6, 7, 8, 9}));

} // namespace vyr
