#pragma once

#include <vyr/Name.h>
#include <vyr/VyrString.h>
#include <vyr/math/Matrix3x3.h>
#include <vyr/math/Matrix4x4.h>
#include <vyr/math/Quat.h>
#include <vyr/math/Range.h>
#include <vyr/math/SPDMatrix3x3.h>
#include <vyr/math/Vec.h>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace vyrStream {

namespace detail {

template <typename T, typename... Types>
concept OneOf = (std::same_as<std::remove_const_t<T>, Types> || ...);

/// How many numbers an archive holds for a math type; 0 for a type that it does not take.
template <typename T>
constexpr std::size_t NUM_COMPONENTS = OneOf<T, vyr::Vec2, vyr::Vec2f, vyr::Range<double>>     ? 2
                                       : OneOf<T, vyr::Vec3, vyr::Vec3f>                       ? 3
                                       : OneOf<T, vyr::Quat>                                   ? 4
                                       : OneOf<T, vyr::SPDMatrix3x3>                           ? 6
                                       : OneOf<T, vyr::Matrix3x3, vyr::Matrix3x3f>             ? 9
                                       : OneOf<T, vyr::AffineMatrix4x4, vyr::AffineMatrix4x4f> ? 16
                                                                                               : 0;

/// The numbers come in the order in which the value stores them, without its padding.
template <typename T>
decltype(auto) component(T& value, std::size_t index) {
    if constexpr (OneOf<T, vyr::Matrix3x3, vyr::Matrix3x3f>)
        return value(index / 3, index % 3);
    else if constexpr (requires { value[index]; })
        return value[index];
    else
        return value.ptr()[index];
}

} // namespace detail

/// A math type that is archived as a run of numbers.
template <typename T>
concept CompoundValue = detail::NUM_COMPONENTS<T>
!= 0;

/// What out() and in() take.
template <typename T>
concept ArchiveValue = CompoundValue<T> ||
    detail::OneOf<T, bool, char, signed char, unsigned char, short, unsigned short, int, unsigned int, std::int64_t,
                  std::uint64_t, float, double, std::string, vyr::VyrString, vyr::Name>;

} // namespace vyrStream
