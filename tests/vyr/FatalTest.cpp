/*
 * Checks the message and the signal with which aborts and failed assertions end a process. Each
 * failing statement runs in a death test's child.
 */
#include <vyr/Fatal.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace vyr {
namespace {

TEST(Fatal, ReportsNameTheirPlaceAndEndTheProcess) {
    const auto aborted = testing::KilledBySignal(SIGABRT);
    const std::string place = R"(^\[tests/vyr/FatalTest.cpp:[0-9]+\] )";
    const int rows = 3;

    VYR_ASSERT(rows == 3, "never %s", "printed");
    EXPECT_EXIT(VYR_ABORT(), aborted, place + "vyrAbort\n$");
    EXPECT_EXIT(VYR_ABORT("%d rows", rows), aborted, place + "vyrAbort: 3 rows\n$");
    // 3 % 3 is 0, so this fails. The percent sign in the condition's text must be printed as it
    // is, not read as a format.
    EXPECT_EXIT(VYR_ASSERT(rows % 3), aborted, place + "vyrAssert failed: `rows % 3'\n$");
    EXPECT_EXIT(VYR_ASSERT(rows < 2, "%d rows", rows), aborted, place + "vyrAssert failed: `rows < 2', 3 rows\n$");
}

TEST(Fatal, LogsAreWrittenOnceEvenIfWritingThemFails) {
    const auto writeLogs = [] {
        std::fputs("logs\n", stderr);
        VYR_ABORT("second");
    };
    // The writer is installed inside the statement, so only the child has it. Its own abort must
    // not call it again.
    EXPECT_DEATH((detail::setAbortLogWriter(writeLogs), VYR_ABORT("first")), "first\nlogs\n[^\n]*second\n$");
}

} // namespace
} // namespace vyr
