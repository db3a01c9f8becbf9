/*
 * Converts quaternions to and from other forms of rotation, builds them from an axis and angle or
 * from two directions, and interpolates between them. The vector part holds the axis times the
 * sine of half the angle, and w the cosine of that half. Turning one direction into another is
 * reduced to the axis and angle form, except where the two are parallel and give no axis.
 */
#include <vyr/math/Quat.h>

#include <vyr/math/EulerAngles.h>

#include <cmath>
#include <limits>

namespace vyr {

namespace {

constexpr double MIN_AXIS_LENGTH = std::numeric_limits<double>::epsilon();

/// With a cosine closer to 1 than this, slerp goes along the chord instead of dividing by a vanishing sine.
constexpr double SLERP_LINEAR_LIMIT = 1e-5;

/// a * b - c * d, accurate even where the two products nearly cancel.
double differenceOfProducts(double a, double b, double c, double d) {
    const double rounded = c * d;
    // The second fma is exactly the error made in rounding c * d. Subtracting it takes that error
    // back out of the first.
    return std::fma(a, b, -rounded) - std::fma(c, d, -rounded);
}

/// The plain cross product of nearly opposite vectors is rounding noise, and a half turn about that goes anywhere.
Vec3 accurateCross(const Vec3& a, const Vec3& b) {
    return {differenceOfProducts(a.y(), b.z(), a.z(), b.y()), differenceOfProducts(a.z(), b.x(), a.x(), b.z()),
            differenceOfProducts(a.x(), b.y(), a.y(), b.x())};
}

// Crossing a nonzero vector with the axis of its smallest component cannot give zero. Ties go to
// the later axis: (1, 0, 0) yields z.
Vec3 axisOfSmallComponent(const Vec3& vector) {
    const double x = std::abs(vector.x());
    const double y = std::abs(vector.y());
    const double z = std::abs(vector.z());
    if (x < y && x < z)
        return {1, 0, 0};
    if (y <= x && y < z)
        return {0, 1, 0};
    return {0, 0, 1};
}

Quat halfTurnAcross(const Vec3& direction) {
    Vec3 axis = direction.cross(axisOfSmallComponent(direction));
    axis.normalize();
    // A w of 0 is the cosine of 90 degrees, half of the half turn.
    return {axis.x(), axis.y(), axis.z(), 0};
}

} // namespace

Quat& Quat::set(const EulerAngles& angles) {
    angles.get(*this);
    return *this;
}

Quat& Quat::set(const OrthoMatrix3x3& matrix) {
    return *this = matrix.get();
}

Quat& Quat::set(const AffineMatrix4x4& matrix) {
    matrix.get(*this);
    return *this;
}

void Quat::get(EulerAngles& angles) const {
    angles.set(*this);
}

void Quat::get(OrthoMatrix3x3& matrix) const {
    matrix.set(*this);
}

void Quat::get(AffineMatrix4x4& matrix) const {
    matrix.setRotate(*this);
    // Clears the translation but keeps the corner element.
    matrix.setRow(3, {0, 0, 0, matrix(3, 3)});
}

void Quat::setRotate(double angle, const Vec3& axis) {
    const double axisLength = axis.length();
    // An axis this short has no usable direction, so the result is no rotation at all.
    if (axisLength < MIN_AXIS_LENGTH) {
        *this = Quat();
        return;
    }
    const Vec3 scaled = axis * std::sin(angle / 2) / axisLength;
    set(scaled.x(), scaled.y(), scaled.z(), std::cos(angle / 2));
}

void Quat::setRotate(const Vec3& from, const Vec3& to) {
    const Vec3 axis = accurateCross(from, to);
    const double axisLength = axis.length();
    // Parallel directions leave no axis to turn about. If they point the same way nothing needs
    // turning; if they are opposite, any perpendicular axis will do.
    if (axisLength < MIN_AXIS_LENGTH) {
        *this = from.dot(to) > 0 ? Quat() : halfTurnAcross(from);
        return;
    }
    // The inputs need not have unit length, as both arguments of atan2 carry the same factor. From
    // (1, 0, 0) to (0, 2, 0) the values are 2 and 0, which is 90 degrees.
    setRotate(std::atan2(axisLength, from.dot(to)), axis);
}

void Quat::getRotate(double& angle, Vec3& axis) const {
    const double sine = asVec3().length();
    // Without a vector part any axis would fit, so z is chosen to avoid dividing by zero.
    axis = sine == 0 ? Vec3(0, 0, 1) : asVec3() / sine;
    angle = 2 * std::atan2(sine, w());
}

void Quat::getRotate(double& angle, double& x, double& y, double& z) const {
    Vec3 axis;
    getRotate(angle, axis);
    x = axis.x();
    y = axis.y();
    z = axis.z();
}

void Quat::slerp(double t, const Quat& from, const Quat& to) {
    const double signedCosine = from.m_values.dot(to.m_values);
    // A quaternion and its negative are the same rotation; taking the nearer one goes the short
    // way round.
    const Quat target = signedCosine < 0 ? -to : to;
    const double cosine = std::abs(signedCosine);
    // This also keeps a cosine that rounding has pushed above 1 away from acos.
    if (1 - cosine > SLERP_LINEAR_LIMIT) {
        const double arc = std::acos(cosine);
        const double sine = std::sin(arc);
        *this = from * (std::sin((1 - t) * arc) / sine) + target * (std::sin(t * arc) / sine);
        return;
    }
    *this = from * (1 - t) + target * t;
}

} // namespace vyr
