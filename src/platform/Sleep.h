#pragma once

#include <atomic>
#include <cstdint>

namespace vyr::platform {

/// Sleeps if the word still has this value, until wakeSleepers() is called on it. It may also return for no reason.
void sleepWhile(const std::atomic<std::uint32_t>& word, std::uint32_t value);

/// Change the word first.
void wakeSleepers(const std::atomic<std::uint32_t>& word);

} // namespace vyr::platform
