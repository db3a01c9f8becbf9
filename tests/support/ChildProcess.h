#pragma once

#include <gmock/gmock.h>

#include <functional>
#include <string>

namespace vyr::test {

/// Runs the body in a process in which the library has not been used yet, and lets that exit normally.
///
/// The test fails if an expectation in the body does, if the process ends badly (a sanitizer's report included), or if
/// all that it wrote to the standard error stream does not match. The child repeats the test up to this call.
void inFreshProcess(const std::function<void()>& body,
                    const testing::Matcher<const std::string&>& errorOutput = testing::_);

} // namespace vyr::test
