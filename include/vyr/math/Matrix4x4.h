#pragma once

#include <vyr/Export.h>
#include <vyr/math/OrthoMatrix3x3.h>

namespace vyr {

/// A general 4x4 matrix of floats or doubles.
///
/// The upper-left 3x3 block holds the rotation and scale, the fourth row the translation and the fourth column the
/// projective part.
template <typename T>
class VYR_EXPORT Matrix4x4T : public detail::SquareMatrix<Matrix4x4T<T>, T, 4> {
public:
    using detail::SquareMatrix<Matrix4x4T, T, 4>::SquareMatrix;

    /// The fourth row and column stay as they are.
    Matrix4x4T& setRotate(const Quat& rotation) {
        detail::copyBlock3x3(*this, OrthoMatrix3x3(rotation));
        return *this;
    }

    /// Of the two quaternions of the rotation, the one whose w is not negative. The matrix must not scale.
    void get(Quat& rotation) const {
        OrthoMatrix3x3 block;
        detail::copyBlock3x3(block, *this);
        block.get(rotation);
        if (rotation.w() < 0)
            rotation = -rotation;
    }

    /// Becomes the inverse of `matrix`, which may be this one.
    ///
    /// Returns false, and holds nothing of use, if the result is not finite or the determinant is beyond the range of
    /// T. There is no threshold: a nearly singular matrix gives huge elements.
    bool invert(const Matrix4x4T& matrix);
};

/// A 4x4 matrix whose fourth column is meant to be (0, 0, 0, 1). Nothing enforces that.
template <typename T>
class AffineMatrix4x4T : public Matrix4x4T<T> {
public:
    using Matrix4x4T<T>::Matrix4x4T;
    using Matrix4x4T<T>::operator*;

    constexpr AffineMatrix4x4T() = default;
    constexpr explicit AffineMatrix4x4T(const Matrix4x4T<T>& matrix) : Matrix4x4T<T>(matrix) {}

    constexpr AffineMatrix4x4T operator*(const AffineMatrix4x4T& other) const {
        return AffineMatrix4x4T(Matrix4x4T<T>::operator*(other));
    }
};

using Matrix4x4 = Matrix4x4T<Real>;
using Matrix4x4f = Matrix4x4T<float>;
using AffineMatrix4x4 = AffineMatrix4x4T<Real>;
using AffineMatrix4x4f = AffineMatrix4x4T<float>;

static_assert(detail::isStoredAs<double>(Matrix4x4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16),
                                         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
static_assert(detail::isStoredAs<float>(AffineMatrix4x4f(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));

} // namespace vyr
