#include "support/ChildProcess.h"

#include <cstdlib>
#include <iostream>

namespace vyr::test {

namespace {

/// GoogleTest keeps quiet in a child, so its failures are passed on by hand. Those from before the body are the
/// parent's to judge.
[[noreturn]] void runAndExit(const std::function<void()>& body) {
    const testing::TestResult& result = *testing::UnitTest::GetInstance()->current_test_info()->result();
    const int firstOwnPart = result.total_part_count();
    body();

    int status = EXIT_SUCCESS;
    for (int i = firstOwnPart; i < result.total_part_count(); ++i) {
        if (result.GetTestPartResult(i).failed()) {
            std::cerr << result.GetTestPartResult(i) << '\n';
            status = EXIT_FAILURE;
        }
    }
    std::exit(status);
}

} // namespace

void inFreshProcess(const std::function<void()>& body, const testing::Matcher<const std::string&>& errorOutput) {
    EXPECT_EXIT(runAndExit(body), testing::ExitedWithCode(EXIT_SUCCESS), errorOutput);
}

} // namespace vyr::test
