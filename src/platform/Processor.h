#pragma once

#include <cstdint>
#include <vector>

namespace vyr::platform {

/// The numbers of the processors that this process may run on. Empty when the system does not say.
std::vector<unsigned> allowedProcessors();

/// How many processors this process may run on; at least 1.
std::uint32_t numProcessors();

/// The rate of the time-stamp counter in MHz. Where the processor does not state it, this takes a few milliseconds.
std::uint32_t timeStampFrequency();

} // namespace vyr::platform
