#include <vyr/math/EulerAngles.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace vyr {

namespace {

// Distances from gimbal lock, as the sine of the angle between the first and the third axis.
constexpr double LOCKED = 16 * std::numeric_limits<double>::epsilon();
constexpr double NEARLY_LOCKED = 1e-3;

/// What the bits of a convention say. i is the inner axis, j the middle one and k the remaining one.
struct Axes {
    explicit Axes(EulerAngles::EulerConvention code)
        : isRotating(code & 1), isRepeated(code & 2), isOdd(code & 4), i((code >> 3 & 3) % 3),
          j((i + (isOdd ? 2 : 1)) % 3), k(3 - i - j) {}

    bool isRotating;
    bool isRepeated;
    bool isOdd;
    std::size_t i;
    std::size_t j;
    std::size_t k;
};

/// The cosines and sines of the first (i), middle (j) and last (h) angle, and the products of the first and the last.
struct Terms {
    Terms(const EulerAngles& angles, double factor)
        : ci(std::cos(angles.x() * factor)), si(std::sin(angles.x() * factor)), cj(std::cos(angles.y() * factor)),
          sj(std::sin(angles.y() * factor)), ch(std::cos(angles.z() * factor)), sh(std::sin(angles.z() * factor)) {}

    double ci, si, cj, sj, ch, sh;
    double cc = ci * ch;
    double cs = ci * sh;
    double sc = si * ch;
    double ss = si * sh;
};

/// Rows and columns are in the order i, j, k.
OrthoMatrix3x3 matrixOf(const EulerAngles& angles, bool isRepeated) {
    const auto [ci, si, cj, sj, ch, sh, cc, cs, sc, ss] = Terms(angles, 1);
    // clang-format off
    if (isRepeated) {
        return {cj,      sj * sh,       -sj * ch,
                sj * si, -cj * ss + cc, cj * sc + cs,
                sj * ci, -cj * cs - sc, cj * cc - ss};
    }
    return {cj * ch,      cj * sh,      -sj,
            sj * sc - cs, sj * ss + cc, cj * si,
            sj * cc + ss, sj * cs - sc, cj * ci};
    // clang-format on
}

/// Components are in the order i, j, k, w.
Quat quatOf(const EulerAngles& angles, bool isRepeated) {
    const auto [ci, si, cj, sj, ch, sh, cc, cs, sc, ss] = Terms(angles, 0.5);
    if (isRepeated)
        return {cj * (cs + sc), sj * (cc + ss), sj * (cs - sc), cj * (cc - ss)};
    return {cj * sc - sj * cs, cj * ss + sj * cc, cj * cs - sj * sc, cj * cc + sj * ss};
}

// Near gimbal lock the elements that tell the first angle from the last are mostly rounding noise. The two functions
// below then take the first from the large elements, so that it makes up for whatever the last came out as.

template <typename Matrix, typename T = typename Matrix::value_type>
Vec3T<T> anglesWithRepeatedAxis(const Matrix& m, std::size_t i, std::size_t j, std::size_t k) {
    const T distance = Vec2T<T>(m(j, i), m(k, i)).length();
    const T middle = std::atan2(distance, m(i, i));
    const T last = distance > LOCKED ? std::atan2(m(i, j), -m(i, k)) : 0;
    if (distance > NEARLY_LOCKED)
        return {std::atan2(m(j, i), m(k, i)), middle, last};
    const T ch = std::cos(last);
    const T sh = std::sin(last);
    return {std::atan2(-ch * m(k, j) - sh * m(k, k), ch * m(j, j) + sh * m(j, k)), middle, last};
}

template <typename Matrix, typename T = typename Matrix::value_type>
Vec3T<T> anglesWithThreeAxes(const Matrix& m, std::size_t i, std::size_t j, std::size_t k) {
    const T distance = Vec2T<T>(m(i, i), m(i, j)).length();
    const T middle = std::atan2(-m(i, k), distance);
    const T last = distance > LOCKED ? std::atan2(m(i, j), m(i, i)) : 0;
    if (distance > NEARLY_LOCKED)
        return {std::atan2(m(j, k), m(k, k)), middle, last};
    const T ch = std::cos(last);
    const T sh = std::sin(last);
    return {std::atan2(sh * m(k, i) - ch * m(k, j), ch * m(j, j) - sh * m(j, i)), middle, last};
}

} // namespace

EulerAngles EulerAngles::random(const Vec3& min, const Vec3& max, EulerConvention convention) {
    // The order of the draws decides which angles a seed gives.
    EulerAngles angles(convention);
    for (const int index : {2, 1, 0})
        angles[index] = std::lerp(min[index], max[index], std::rand() / static_cast<double>(RAND_MAX));
    return angles;
}

template <typename Matrix>
EulerAngles& EulerAngles::readMatrix(const Matrix& matrix, EulerConvention convention) {
    if (convention != NO_CONVENTION)
        m_order = convention;
    if (m_order == NO_CONVENTION)
        return *this;
    const Axes axes(m_order);
    set(Vec3(axes.isRepeated ? anglesWithRepeatedAxis(matrix, axes.i, axes.j, axes.k)
                             : anglesWithThreeAxes(matrix, axes.i, axes.j, axes.k)));
    flip();
    shiftxz();
    return *this;
}

template <typename Matrix>
bool EulerAngles::writeMatrix(Matrix& matrix) const {
    if (m_order == NO_CONVENTION)
        return false;
    EulerAngles angles = *this;
    angles.shiftxz();
    angles.flip();

    const Axes axes(m_order);
    const OrthoMatrix3x3 permuted = matrixOf(angles, axes.isRepeated);
    const std::size_t axisAt[] = {axes.i, axes.j, axes.k};
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 3; ++column)
            matrix(axisAt[row], axisAt[column]) = static_cast<typename Matrix::value_type>(permuted(row, column));
    }
    return true;
}

EulerAngles& EulerAngles::set(const Quat& rotation, EulerConvention convention) {
    return readMatrix(OrthoMatrix3x3(rotation), convention);
}

EulerAngles& EulerAngles::set(const OrthoMatrix3x3& matrix, EulerConvention convention) {
    return readMatrix(matrix, convention);
}

EulerAngles& EulerAngles::set(const Matrix4x4& matrix, EulerConvention convention) {
    return readMatrix(matrix, convention);
}

EulerAngles& EulerAngles::set(const Matrix4x4f& matrix, EulerConvention convention) {
    return readMatrix(matrix, convention);
}

bool EulerAngles::get(Quat& rotation) const {
    if (m_order == NO_CONVENTION)
        return false;
    EulerAngles angles = *this;
    angles.permute();

    const Axes axes(m_order);
    const Quat permuted = quatOf(angles, axes.isRepeated);
    rotation[axes.i] = permuted.x();
    rotation[axes.j] = axes.isOdd ? -permuted.y() : permuted.y();
    rotation[axes.k] = permuted.z();
    rotation.w() = permuted.w();
    return true;
}

bool EulerAngles::get(OrthoMatrix3x3& matrix) const {
    return writeMatrix(matrix);
}

bool EulerAngles::get(Matrix4x4& matrix) const {
    return writeMatrix(matrix);
}

bool EulerAngles::get(Matrix4x4f& matrix) const {
    return writeMatrix(matrix);
}

void EulerAngles::shiftxz() {
    if (Axes(m_order).isRotating)
        std::swap(x(), z());
}

void EulerAngles::flip() {
    if (Axes(m_order).isOdd)
        set(-x(), -y(), -z());
}

void EulerAngles::applyParity() {
    if (Axes(m_order).isOdd)
        y() = -y();
}

void EulerAngles::permute() {
    applyParity();
    shiftxz();
}

} // namespace vyr
