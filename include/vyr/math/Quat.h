#pragma once

#include <vyr/Export.h>
#include <vyr/math/Vec.h>

#include <algorithm>

namespace vyr {

template <typename T>
class AffineMatrix4x4T;
class EulerAngles;
class OrthoMatrix3x3;

/// A rotation as the quaternion (x, y, z, w), which starts as the identity.
///
/// Angles are in radians and right-handed: a quarter turn about z takes x to y. Products apply from left to right:
/// p * q rotates by p and then by q. Nothing keeps the length at 1, which slerp() and the rotation of a vector count
/// on. An argument may be the quaternion itself. No index is checked.
class VYR_EXPORT Quat {
public:
    constexpr Quat() = default;
    constexpr Quat(double x, double y, double z, double w) : m_values(x, y, z, w) {}
    constexpr explicit Quat(const Vec4& components) : m_values(components) {}
    Quat(double angle, const Vec3& axis) { setRotate(angle, axis); }
    Quat(const Vec3& from, const Vec3& to) { setRotate(from, to); }
    explicit Quat(const EulerAngles& angles) { set(angles); }
    explicit Quat(const AffineMatrix4x4T<double>& matrix) { set(matrix); }

    Quat(double angle1, const Vec3& axis1, double angle2, const Vec3& axis2, double angle3, const Vec3& axis3) {
        setRotate(angle1, axis1, angle2, axis2, angle3, axis3);
    }

    [[nodiscard]] static Quat rotate(double angle, const Vec3& axis) { return {angle, axis}; }
    [[nodiscard]] static Quat rotate(double angle, double x, double y, double z) { return {angle, Vec3(x, y, z)}; }
    [[nodiscard]] static Quat rotate(const Vec3& from, const Vec3& to) { return {from, to}; }

    [[nodiscard]] static Quat rotate(double angle1, const Vec3& axis1, double angle2, const Vec3& axis2, double angle3,
                                     const Vec3& axis3) {
        return {angle1, axis1, angle2, axis2, angle3, axis3};
    }

    constexpr void set(double x, double y, double z, double w) { m_values = {x, y, z, w}; }
    constexpr void set(const Vec4& components) { m_values = components; }
    constexpr void set(double value, std::size_t index) { m_values[index] = value; }

    /// Angles without a convention change nothing.
    Quat& set(const EulerAngles& angles);
    Quat& set(const OrthoMatrix3x3& matrix);
    Quat& set(const AffineMatrix4x4T<double>& matrix);

    /// The angles keep their convention.
    void get(EulerAngles& angles) const;
    void get(OrthoMatrix3x3& matrix) const;

    /// Also clears the translation. The fourth column stays as it is.
    void get(AffineMatrix4x4T<double>& matrix) const;

    /// The axis may have any length, but one shorter than the machine epsilon gives the identity.
    void setRotate(double angle, const Vec3& axis);
    void setRotate(double angle, double x, double y, double z) { setRotate(angle, Vec3(x, y, z)); }

    /// The first rotation, then the second, then the third.
    void setRotate(double angle1, const Vec3& axis1, double angle2, const Vec3& axis2, double angle3,
                   const Vec3& axis3) {
        *this = Quat(angle1, axis1) * Quat(angle2, axis2) * Quat(angle3, axis3);
    }

    /// The shortest turn from one direction to another. Vectors whose cross product is shorter than the machine epsilon
    /// count as parallel, so very short ones need normalising first. A zero `from` gives the zero quaternion.
    void setRotate(const Vec3& from, const Vec3& to);

    /// The angle lies in [0, 2 pi] and the axis has unit length. Where any axis would do, it is z.
    void getRotate(double& angle, Vec3& axis) const;
    void getRotate(double& angle, double& x, double& y, double& z) const;

    /// Becomes the rotation a fraction `t` along the shorter arc between two others. Beyond [0, 1] it extrapolates.
    void slerp(double t, const Quat& from, const Quat& to);

    [[nodiscard]] constexpr double& x() { return m_values.x(); }
    [[nodiscard]] constexpr double x() const { return m_values.x(); }
    [[nodiscard]] constexpr double& y() { return m_values.y(); }
    [[nodiscard]] constexpr double y() const { return m_values.y(); }
    [[nodiscard]] constexpr double& z() { return m_values.z(); }
    [[nodiscard]] constexpr double z() const { return m_values.z(); }
    [[nodiscard]] constexpr double& w() { return m_values.w(); }
    [[nodiscard]] constexpr double w() const { return m_values.w(); }

    constexpr double& operator[](std::size_t index) { return m_values[index]; }
    constexpr double operator[](std::size_t index) const { return m_values[index]; }
    [[nodiscard]] constexpr double& at(std::size_t index) { return m_values[index]; }
    [[nodiscard]] constexpr double at(std::size_t index) const { return m_values[index]; }

    [[nodiscard]] constexpr Vec4 asVec4() const { return m_values; }
    [[nodiscard]] constexpr Vec3 asVec3() const { return {x(), y(), z()}; }

    /// Compares components, so q differs from -q although they rotate alike.
    constexpr bool operator==(const Quat&) const = default;
    [[nodiscard]] constexpr bool zeroRotation() const { return *this == Quat(); }

    constexpr bool operator<(const Quat& other) const {
        return std::lexicographical_compare(m_values.ptr(), m_values.ptr() + Vec4::NUM_COMPONENTS, other.m_values.ptr(),
                                            other.m_values.ptr() + Vec4::NUM_COMPONENTS);
    }

    constexpr Quat operator+(const Quat& other) const { return Quat(m_values + other.m_values); }
    constexpr Quat operator-(const Quat& other) const { return Quat(m_values - other.m_values); }
    constexpr Quat operator-() const { return Quat(-m_values); }
    constexpr Quat operator*(double factor) const { return Quat(m_values * factor); }
    constexpr Quat operator/(double divisor) const { return *this * (1 / divisor); }
    constexpr Quat& operator+=(const Quat& other) { return *this = *this + other; }
    constexpr Quat& operator-=(const Quat& other) { return *this = *this - other; }
    constexpr Quat& operator*=(double factor) { return *this = *this * factor; }
    constexpr Quat& operator/=(double divisor) { return *this = *this / divisor; }

    [[nodiscard]] double length() const { return m_values.length(); }
    [[nodiscard]] constexpr double length2() const { return m_values.length2(); }

    /// Returns the length it had. A quaternion whose length is 0 or not a number stays as it is.
    double normalize() { return m_values.normalize(); }

    [[nodiscard]] constexpr Quat conj() const { return {-x(), -y(), -z(), w()}; }

    /// That of the zero quaternion is not finite.
    [[nodiscard]] constexpr Quat inverse() const { return conj() / length2(); }

    /// This rotation and then `q`: the Hamilton product with `q` on the left.
    [[nodiscard]] constexpr Quat leftMult(const Quat& q) const {
        return {x() * q.w() + w() * q.x() + z() * q.y() - y() * q.z(),
                y() * q.w() + w() * q.y() + x() * q.z() - z() * q.x(),
                z() * q.w() + w() * q.z() + y() * q.x() - x() * q.y(),
                w() * q.w() - x() * q.x() - y() * q.y() - z() * q.z()};
    }

    /// `q` and then this rotation: the Hamilton product with `q` on the right.
    [[nodiscard]] constexpr Quat rightMult(const Quat& q) const { return q.leftMult(*this); }

    constexpr Quat operator*(const Quat& q) const { return leftMult(q); }
    constexpr Quat operator/(const Quat& q) const { return *this * q.inverse(); }
    constexpr Quat& operator*=(const Quat& q) { return *this = *this * q; }
    constexpr Quat& operator/=(const Quat& q) { return *this = *this / q; }

    /// Rotates a vector.
    constexpr Vec3 operator*(const Vec3& vector) const {
        const Vec3 across = asVec3().cross(vector);
        return vector + across * (2 * w()) + asVec3().cross(across) * 2;
    }

private:
    Vec4 m_values{0, 0, 0, 1};
};

static_assert(detail::isStoredAs<double>(Quat(1, 2, 3, 4), {1, 2, 3, 4}));
static_assert(detail::isStoredAs<double>(Quat(), {0, 0, 0, 1}));

} // namespace vyr
