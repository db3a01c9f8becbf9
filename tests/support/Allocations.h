#pragma once

#include <cstddef>
#include <functional>

namespace vyr::test {

/// How often any thread of the process asks the heap for memory while the action runs.
std::size_t countAllocations(const std::function<void()>& action);

/// The bytes of heap memory that the process holds now, from the allocator's own count.
[[nodiscard]] std::size_t allocatedBytes();

} // namespace vyr::test
