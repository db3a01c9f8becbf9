#pragma once

// The arithmetic of row counts, which come from descriptions, archives and peers as much as from code: any count
// must be refused before its bytes are computed, or they wrap.

#include "platform/Memory.h"

#include <cstddef>
#include <limits>

namespace vyrData::rows {

constexpr double GROWTH_FACTOR = 1.5;

/// ⌊count × 1.5⌋, the capacity that growing to `count` rows reserves. The largest count for a count so large that
/// the product would not fit, which no buffer holds.
[[nodiscard]] inline std::size_t grown(std::size_t count) {
    if (count > std::numeric_limits<std::size_t>::max() / 2)
        return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(static_cast<double>(count) * GROWTH_FACTOR);
}

/// a × b, or the largest count when that overflows.
[[nodiscard]] inline std::size_t times(std::size_t a, std::size_t b) {
    std::size_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<std::size_t>::max() : product;
}

/// a + b, or the largest count when that overflows.
[[nodiscard]] inline std::size_t plus(std::size_t a, std::size_t b) {
    std::size_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::size_t>::max() : sum;
}

/// Whether `count` rows of `rowBytes` bytes fit in what this process could ever hold.
[[nodiscard]] inline bool fit(std::size_t count, std::size_t rowBytes) {
    return rowBytes == 0 || count <= vyr::platform::memoryBytes() / rowBytes;
}

} // namespace vyrData::rows
