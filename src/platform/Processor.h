#pragma once

#include <cstdint>

namespace vyr::platform {

/// How many processors this process may run on; at least 1.
std::uint32_t numProcessors();

/// The rate of the time-stamp counter in MHz. Where the processor does not state it, this takes a few milliseconds.
std::uint32_t timeStampFrequency();

} // namespace vyr::platform
