#pragma once

#include <cstddef>

namespace vyr::platform {

/// How many more bytes of stack the caller may use, with enough held back to throw an exception from there.
///
/// The largest number there is on a stack whose end is unknown, such as a coroutine library's.
std::size_t spareStackBytes();

} // namespace vyr::platform
