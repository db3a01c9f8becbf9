#pragma once

#include <vyr/math/Matrix3x3.h>
#include <vyr/math/Matrix4x4.h>
#include <vyr/math/Vec.h>
#include <vyrData/format/AbstractFormat.h>

#include <atomic>
#include <concepts>
#include <string>

namespace vyrData {

/// The name of the data type that has a format of Ts. Specialise it to use getType<T>() with elements of your own.
template <typename T>
inline constexpr const char* TYPE_NAME = "";

template <std::signed_integral T>
inline constexpr const char* TYPE_NAME<T> = "Int";
template <std::unsigned_integral T>
inline constexpr const char* TYPE_NAME<T> = "UInt";
template <std::floating_point T>
inline constexpr const char* TYPE_NAME<T> = "Real";
template <>
inline constexpr const char* TYPE_NAME<bool> = "Bool";
template <>
inline constexpr const char* TYPE_NAME<void*> = "Pointer";
template <>
inline constexpr const char* TYPE_NAME<vyr::Object*> = "ObjectPointer";
template <>
inline constexpr const char* TYPE_NAME<vyr::VyrString> = "String";
template <>
inline constexpr const char* TYPE_NAME<vyr::Name> = "Name";
template <typename T>
inline constexpr const char* TYPE_NAME<vyr::Matrix3x3T<T>> = "Matrix3x3";
template <typename T>
inline constexpr const char* TYPE_NAME<vyr::Matrix4x4T<T>> = "Matrix4x4";
template <typename T>
inline constexpr const char* TYPE_NAME<vyr::AffineMatrix4x4T<T>> = "AffineMatrix4x4";

namespace detail {

/// "Vec3" for reals, "Vec3i" for signed and "Vec3u" for unsigned integers.
template <typename T, std::size_t N>
inline constexpr char VEC_NAME[] = {
    'V', 'e', 'c', '0' + N, std::floating_point<T> ? '\0' : std::signed_integral<T> ? 'i' : 'u', '\0'};

} // namespace detail

template <typename T, std::size_t N>
inline constexpr const char* TYPE_NAME<vyr::VecT<T, N>> = detail::VEC_NAME<T, N>;

template <typename T>
[[nodiscard]] const AbstractType* getType() {
    static_assert(*TYPE_NAME<T> != '\0', "no data type is known for these elements");
    return getOrCreateType(TYPE_NAME<T>);
}

/// The format whose elements are Ts: "Real:32bit" for float. Null when their type has none.
///
/// Formats are never destroyed, so the first one found is kept: values and buffers ask for it at every change.
template <typename T>
[[nodiscard]] const AbstractFormat* getFormat() {
    static std::atomic<const AbstractFormat*> s_format = nullptr;
    const AbstractFormat* format = s_format.load(std::memory_order_acquire);
    if (!format) {
        format = getType<T>()->template getFormat<T>();
        s_format.store(format, std::memory_order_release);
    }
    return format;
}

} // namespace vyrData
