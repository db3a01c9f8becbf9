#pragma once

#include <vyr/math/Vec.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>

namespace vyr::detail {

/// The body of the matrices that store every element: N rows, ROW_STRIDE numbers apart, which start as the identity.
///
/// Matrices act on row vectors, so a * b applies a and then b. An operand may be the matrix that takes the result. No
/// index is checked.
template <typename Matrix, typename T, std::size_t N, std::size_t ROW_STRIDE = N>
class SquareMatrix {
public:
    using value_type = T;
    using Row = VecT<T, N>;

    constexpr SquareMatrix() {
        for (std::size_t i = 0; i < N; ++i)
            (*this)(i, i) = 1;
    }

    /// Takes every element, row by row.
    template <std::convertible_to<T>... Elements>
    constexpr SquareMatrix(Elements... elements) requires(sizeof...(Elements) == N * N) {
        setElements(std::array{static_cast<T>(elements)...}.data());
    }

    /// Converts from a matrix of the same size and another precision or kind.
    template <typename Other, typename U, std::size_t OTHER_STRIDE>
    constexpr explicit SquareMatrix(const SquareMatrix<Other, U, N, OTHER_STRIDE>& other) {
        for (std::size_t row = 0; row < N; ++row)
            setRow(row, Row(other.getRow(row)));
    }

    constexpr T& operator()(std::size_t row, std::size_t column) { return m_values[row * ROW_STRIDE + column]; }
    constexpr T operator()(std::size_t row, std::size_t column) const { return m_values[row * ROW_STRIDE + column]; }
    [[nodiscard]] constexpr T* ptr() { return m_values; }
    [[nodiscard]] constexpr const T* ptr() const { return m_values; }

    [[nodiscard]] constexpr Row getRow(std::size_t row) const {
        Row values;
        for (std::size_t column = 0; column < N; ++column)
            values[column] = (*this)(row, column);
        return values;
    }

    constexpr void setRow(std::size_t row, const Row& values) {
        for (std::size_t column = 0; column < N; ++column)
            (*this)(row, column) = values[column];
    }

    constexpr bool operator==(const SquareMatrix& other) const {
        for (std::size_t row = 0; row < N; ++row) {
            if (getRow(row) != other.getRow(row))
                return false;
        }
        return true;
    }

    /// The row vector times the matrix, which is how a matrix transforms a vector.
    [[nodiscard]] constexpr Row preMult(const Row& vector) const {
        Row product = getRow(0) * vector[0];
        for (std::size_t row = 1; row < N; ++row)
            product += getRow(row) * vector[row];
        return product;
    }

    constexpr Matrix operator*(const Matrix& other) const {
        Matrix product;
        for (std::size_t row = 0; row < N; ++row)
            product.setRow(row, other.preMult(getRow(row)));
        return product;
    }

    constexpr Matrix& operator*=(const Matrix& other) { return static_cast<Matrix&>(*this) = *this * other; }

protected:
    /// Takes N * N numbers, row by row and without padding.
    constexpr void setElements(const T* elements) {
        for (std::size_t i = 0; i < N * N; ++i)
            (*this)(i / N, i % N) = elements[i];
    }

private:
    T m_values[N * ROW_STRIDE] = {};
};

/// Copies the upper-left 3x3 block between matrices of any kind and precision. The rest of the target stays as it is.
template <typename Target, typename Source>
constexpr void copyBlock3x3(Target& target, const Source& source) {
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 3; ++column)
            target(row, column) = static_cast<typename Target::value_type>(source(row, column));
    }
}

inline bool hasNaN(const double* values, std::size_t count) {
    return std::any_of(values, values + count, [](double value) { return std::isnan(value); });
}

} // namespace vyr::detail
