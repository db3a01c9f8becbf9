#pragma once

#include <cstddef>
#include <functional>

namespace vyr::test {

/// How often any thread of the process asks the heap for memory while the action runs.
std::size_t countAllocations(const std::function<void()>& action);

} // namespace vyr::test
