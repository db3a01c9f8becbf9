#include <vyr/math/Matrix4x4.h>

#include <algorithm>
#include <cmath>

namespace vyr {

namespace {

constexpr std::size_t NUM_ELEMENTS = 16;

/// The first three elements of a column.
template <typename T>
Vec3T<T> topOfColumn(const Matrix4x4T<T>& m, std::size_t column) {
    return {m(0, column), m(1, column), m(2, column)};
}

template <typename T>
Vec4T<T> extended(const Vec3T<T>& vector, T w) {
    return {vector.x(), vector.y(), vector.z(), w};
}

template <typename T>
bool isAffine(const Matrix4x4T<T>& m) {
    return topOfColumn(m, 3) == Vec3T<T>() && m(3, 3) == 1;
}

template <typename T>
struct Inversion {
    Matrix4x4T<T> inverse;
    T reciprocalOfDeterminant;
};

/// The fourth column of the result is exactly (0, 0, 0, 1) again.
template <typename T>
Inversion<T> invertAffine(const Matrix4x4T<T>& m) {
    const Vec3T<T> a = topOfColumn(m, 0);
    const Vec3T<T> b = topOfColumn(m, 1);
    const Vec3T<T> c = topOfColumn(m, 2);
    const T scale = 1 / a.dot(b.cross(c));

    Matrix4x4T<T> inverse;
    inverse.setRow(0, extended<T>(b.cross(c) * scale, 0));
    inverse.setRow(1, extended<T>(c.cross(a) * scale, 0));
    inverse.setRow(2, extended<T>(a.cross(b) * scale, 0));
    inverse.setRow(3, inverse.preMult({-m(3, 0), -m(3, 1), -m(3, 2), 1}));
    return {inverse, scale};
}

/// Does not go through the inverse of the 3x3 block, which an invertible projective matrix need not have.
template <typename T>
Inversion<T> invertProjective(const Matrix4x4T<T>& m) {
    const Vec3T<T> a = topOfColumn(m, 0);
    const Vec3T<T> b = topOfColumn(m, 1);
    const Vec3T<T> c = topOfColumn(m, 2);
    const Vec3T<T> d = topOfColumn(m, 3);
    const Vec4T<T> last = m.getRow(3);

    // The six 2x2 minors of the left two columns, and those of the right two.
    const Vec3T<T> leftTop = a.cross(b);
    const Vec3T<T> leftBottom = a * last.y() - b * last.x();
    const Vec3T<T> rightTop = c.cross(d);
    const Vec3T<T> rightBottom = c * last.w() - d * last.z();
    const T scale = 1 / (leftTop.dot(rightBottom) + rightTop.dot(leftBottom));

    Matrix4x4T<T> inverse;
    inverse.setRow(0, extended(b.cross(rightBottom) + rightTop * last.y(), -b.dot(rightTop)) * scale);
    inverse.setRow(1, extended(rightBottom.cross(a) - rightTop * last.x(), a.dot(rightTop)) * scale);
    inverse.setRow(2, extended(d.cross(leftBottom) + leftTop * last.w(), -d.dot(leftTop)) * scale);
    inverse.setRow(3, extended(leftBottom.cross(c) - leftTop * last.z(), c.dot(leftTop)) * scale);
    return {inverse, scale};
}

} // namespace

template <typename T>
bool Matrix4x4T<T>::invert(const Matrix4x4T& matrix) {
    const Inversion<T> result = isAffine(matrix) ? invertAffine(matrix) : invertProjective(matrix);
    *this = result.inverse;

    // A determinant that overflows gives a result of zeros, which is finite but wrong.
    return result.reciprocalOfDeterminant != 0 &&
           std::all_of(this->ptr(), this->ptr() + NUM_ELEMENTS, [](T element) { return std::isfinite(element); });
}

template bool Matrix4x4T<float>::invert(const Matrix4x4T&);
template bool Matrix4x4T<double>::invert(const Matrix4x4T&);

} // namespace vyr
