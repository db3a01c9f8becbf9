#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <type_traits>

namespace vyr::detail {

/// Whether a value is plain bytes that hold exactly these numbers, in this order. Buffers, files and the wire rely on
/// the layouts that the math headers pin with it.
template <typename Scalar, typename Value, std::size_t N>
constexpr bool isStoredAs(const Value& value, const Scalar (&numbers)[N]) {
    static_assert(std::is_trivially_copyable_v<Value> && std::is_standard_layout_v<Value>);
    static_assert(sizeof(Value) == sizeof(numbers) && alignof(Value) == alignof(Scalar));
    return std::bit_cast<std::array<Scalar, N>>(value) == std::to_array(numbers);
}

} // namespace vyr::detail
