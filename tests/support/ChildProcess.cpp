#include "support/ChildProcess.h"

#include <cstdlib>
#include <iostream>

namespace vyr::test {

namespace {

/// GoogleTest keeps quiet in a child, so its failures are passed on by hand.
[[noreturn]] void exitWithVerdict() {
    const testing::TestResult& result = *testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result.total_part_count(); ++i) {
        if (result.GetTestPartResult(i).failed())
            std::cerr << result.GetTestPartResult(i) << '\n';
    }
    std::exit(result.Failed() ? EXIT_FAILURE : EXIT_SUCCESS);
}

} // namespace

void inFreshProcess(const std::function<void()>& body, const testing::Matcher<const std::string&>& errorOutput) {
    EXPECT_EXIT((body(), exitWithVerdict()), testing::ExitedWithCode(EXIT_SUCCESS), errorOutput);
}

} // namespace vyr::test
