#pragma once

namespace vyr {

/// How a lock, a condition or a barrier waits.
enum class LockType : int {
    PLATFORM = 0, ///< Sleeps in the operating system.
    SPIN = 1,     ///< Keeps its core busy, which suits short waits.
};

} // namespace vyr
