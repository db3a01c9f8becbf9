#pragma once

#include <vyr/VyrString.h>

#include <cstdint>

namespace vyr {

/// The bits from the highest down, with a blank between bytes and a point inside each: "0001.0010 0011.0100 ...".
[[nodiscard]] VYR_EXPORT VyrString printBits(std::uint32_t value);
[[nodiscard]] VYR_EXPORT VyrString printBits(std::uint64_t value);

} // namespace vyr
