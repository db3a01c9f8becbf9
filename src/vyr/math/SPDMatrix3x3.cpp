/*
 * Inverts a symmetric matrix by dividing its adjugate by its determinant, and logs an error and
 * returns a default matrix when the determinant is unusable.
 */
#include <vyr/math/SPDMatrix3x3.h>

#include <vyr/Logger.h>

#include <cmath>
#include <limits>

namespace vyr {

namespace {

constexpr double MIN_DETERMINANT = std::numeric_limits<double>::epsilon();

} // namespace

SPDMatrix3x3 SPDMatrix3x3::inverse() const {
    const double det = determinant();
    // Negative determinants fail the first test; one that is not a number passes it and is caught
    // by the second.
    if (det < MIN_DETERMINANT || !std::isfinite(det)) {
        VYR_ERROR() << "Trying to invert singular SPDMatrix3x3!";
        return {};
    }
    // The names follow the storage order, in which m22 comes before m11.
    const auto [m00, m01, m02, m12, m22, m11] = m_values;
    SPDMatrix3x3 adjugate;
    adjugate(0, 0) = m22 * m11 - m12 * m12;
    adjugate(0, 1) = m02 * m12 - m01 * m22;
    adjugate(0, 2) = m01 * m12 - m02 * m11;
    adjugate(1, 1) = m22 * m00 - m02 * m02;
    adjugate(1, 2) = m01 * m02 - m12 * m00;
    adjugate(2, 2) = m11 * m00 - m01 * m01;
    return adjugate / det;
}

} // namespace vyr
