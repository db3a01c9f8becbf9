#pragma once

#include <vyr/math/Layout.h>
#include <vyr/math/ValuePair.h>

namespace vyr {

/// An interval of numbers. It holds its ends as they are given, even the wrong way round.
template <typename T>
class Range : public detail::ValuePair<T> {
public:
    using detail::ValuePair<T>::ValuePair;

    [[nodiscard]] constexpr T& lower() { return (*this)[0]; }
    [[nodiscard]] constexpr const T& lower() const { return (*this)[0]; }
    [[nodiscard]] constexpr T& upper() { return (*this)[1]; }
    [[nodiscard]] constexpr const T& upper() const { return (*this)[1]; }
};

static_assert(detail::isStoredAs<double>(Range<double>(1, 2), {1, 2}));

} // namespace vyr
