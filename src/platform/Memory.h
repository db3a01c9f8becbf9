#pragma once

#include <cstddef>

namespace vyr::platform {

/// The most bytes that this process could ever hold: the machine's memory and swap together. The largest count when
/// the system does not say.
std::size_t memoryBytes();

} // namespace vyr::platform
