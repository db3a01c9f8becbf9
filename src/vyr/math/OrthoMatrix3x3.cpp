/*
 * Converts rotations between matrix, quaternion and Euler angles. The matrices are meant for row
 * vectors: each row is where the rotation takes one axis, and set() and get() share the signs that
 * follow from this. The Euler conversions are left to EulerAngles.
 */
#include <vyr/math/OrthoMatrix3x3.h>

#include <vyr/math/EulerAngles.h>

#include <algorithm>
#include <cmath>

namespace vyr {

OrthoMatrix3x3& OrthoMatrix3x3::set(const Quat& rotation) {
    Quat unit = rotation;
    // The formulas below hold for unit length only; another length would not give a rotation
    // matrix.
    unit.normalize();
    const double x = unit.x();
    const double y = unit.y();
    const double z = unit.z();
    const double w = unit.w();
    // A quarter turn about z has z = w = 0.7071, which makes this row (0, 1, 0): the x axis goes
    // to y.
    setRow(0, {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)});
    setRow(1, {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)});
    setRow(2, {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)});
    return *this;
}

OrthoMatrix3x3& OrthoMatrix3x3::set(const EulerAngles& angles) {
    // Angles without a convention write nothing, so the matrix then keeps its old values.
    angles.get(*this);
    return *this;
}

Quat OrthoMatrix3x3::get() const {
    // Each name stands for four times the product of those two components of the quaternion.
    const OrthoMatrix3x3& m = *this;
    const double ww = 1 + m(0, 0) + m(1, 1) + m(2, 2);
    const double xx = 1 + m(0, 0) - m(1, 1) - m(2, 2);
    const double yy = 1 - m(0, 0) + m(1, 1) - m(2, 2);
    const double zz = 1 - m(0, 0) - m(1, 1) + m(2, 2);
    const double wx = m(1, 2) - m(2, 1);
    const double wy = m(2, 0) - m(0, 2);
    const double wz = m(0, 1) - m(1, 0);
    const double xy = m(1, 0) + m(0, 1);
    const double xz = m(2, 0) + m(0, 2);
    const double yz = m(2, 1) + m(1, 2);

    // Any of the four multiples of the quaternion would do; the largest loses the least precision.
    const double largest = std::max({ww, xx, yy, zz});
    // For a rotation the four candidates add up to 4, so the largest is at least 1 and the
    // division is harmless. The identity has ww = 4, which gives a scale of 0.25 and w = 1.
    const double scale = std::sqrt(0.25 / largest);
    if (ww == largest)
        return Quat(wx, wy, wz, ww) * scale;
    if (xx == largest)
        return Quat(xx, xy, xz, wx) * scale;
    if (yy == largest)
        return Quat(xy, yy, yz, wy) * scale;
    return Quat(xz, yz, zz, wz) * scale;
}

void OrthoMatrix3x3::get(EulerAngles& angles) const {
    angles.set(*this);
}

} // namespace vyr
