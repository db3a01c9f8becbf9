#pragma once

#include <vyr/math/OrthoMatrix3x3.h>

namespace vyr {

class SPDMatrix3x3;

/// A general 3x3 matrix of floats or doubles.
///
/// Each row is stored as four numbers, like those of a 4x4 matrix. The fourth starts at 0 and is never used.
template <typename T>
class Matrix3x3T : public detail::SquareMatrix<Matrix3x3T<T>, T, 3, 4> {
public:
    using detail::SquareMatrix<Matrix3x3T, T, 3, 4>::SquareMatrix;

    constexpr Matrix3x3T() = default;
    constexpr explicit Matrix3x3T(const SPDMatrix3x3& symmetric) { detail::copyBlock3x3(*this, symmetric); }

    Matrix3x3T& set(const Quat& rotation) {
        detail::copyBlock3x3(*this, OrthoMatrix3x3(rotation));
        return *this;
    }
};

using Matrix3x3 = Matrix3x3T<Real>;
using Matrix3x3f = Matrix3x3T<float>;

static_assert(detail::isStoredAs<double>(Matrix3x3(1, 2, 3, 4, 5, 6, 7, 8, 9), {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}));
static_assert(detail::isStoredAs<float>(Matrix3x3f(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}));

} // namespace vyr
