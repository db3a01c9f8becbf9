/*
 * Checks a timer against the steady clock and follows its total through starts, stops and a reset.
 * Ticks convert to milliseconds only once the clock speed is known, so the timers run after init()
 * or initClockSpeed(). What depends on a process-wide state runs in a process of its own.
 */
#include <vyr/Init.h>
#include <vyr/SystemInformation.h>
#include <vyr/Timer.h>

#include "support/ChildProcess.h"

#include <chrono>
#include <thread>

#include <sched.h>

namespace vyr {
namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

TEST(Timer, AgreesWithTheMonotonicClockOnceStarted) {
    test::inFreshProcess([] {
        // Holds just until the clock speed is set, hence the fresh process: without a speed the
        // result is the negated number of ticks.
        EXPECT_EQ(Timer::convertToMs(1000), -1000.0);
        vyrCore::init();

        // The timer's span lies between an inner and an outer one, however the thread is scheduled.
        const auto beforeStart = Clock::now();
        Timer timer(true);
        const auto afterStart = Clock::now();
        std::this_thread::sleep_for(Milliseconds(100));
        const auto beforeStop = Clock::now();
        timer.stop();
        const auto afterStop = Clock::now();

        EXPECT_GE(timer.getTime(), 0.99 * Milliseconds(beforeStop - afterStart).count());
        EXPECT_LE(timer.getTime(), 1.01 * Milliseconds(afterStop - beforeStart).count());
    });
}

TEST(Timer, AddsUpOnlyTheSpansInWhichItRan) {
    Timer::initClockSpeed();
    Timer timer;
    timer.stop();
    EXPECT_EQ(timer.getNumTicks(), 0u);

    timer.start();
    const std::uint64_t start = timer.getStartTick();
    std::this_thread::sleep_for(Milliseconds(1));
    // Starting a running timer is ignored and must not move its start.
    timer.start();
    EXPECT_EQ(timer.getStartTick(), start);
    // getTime() counts finished spans alone, while getCurrentTime() adds the one still running.
    EXPECT_EQ(timer.getTime(), 0.0);
    EXPECT_GT(timer.getCurrentTime(), 0.0);

    timer.stop();
    const double firstSpan = timer.getTime();
    // Stopping a stopped timer adds nothing.
    timer.stop();
    EXPECT_EQ(timer.getCurrentTime(), firstSpan);

    timer.start();
    timer.stop();
    EXPECT_GE(timer.getTime(), firstSpan);

    timer.reset(true);
    EXPECT_TRUE(timer.isRunning());
    EXPECT_EQ(timer.getNumTicks(), 0u);
}

TEST(SystemInformation, CountsTheProcessorsThatTheProcessMayUse) {
    test::inFreshProcess([] {
        cpu_set_t one{};
        // The processor that the thread is on is sure to be allowed. The limit is set before
        // instance() is called, and it ends with the child process.
        CPU_SET(sched_getcpu(), &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
        EXPECT_EQ(SystemInformation::instance()->getNumCpu(), 1u);
    });
}

} // namespace
} // namespace vyr
