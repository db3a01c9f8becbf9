/*
 * Derives the factor between processor ticks and milliseconds from the CPU frequency, in an
 * initializer, and keeps one process-wide start tick.
 */
#include <vyr/Timer.h>

#include <vyr/Initializer.h>
#include <vyr/Logger.h>
#include <vyr/SystemInformation.h>

#include <atomic>

namespace vyr {

namespace {

constexpr int INITIALIZER_PRIORITY = 2000;

const InitializerRegistrator s_initializer(&Timer::initClockSpeed, INITIALIZER_PRIORITY, __FILE__);

constinit std::atomic<std::uint64_t> s_startTick = 0;

} // namespace

// Negative until initClockSpeed() has run.
constinit double Timer::s_clockSpeed = -1.0;

void Timer::initClockSpeed() {
    const std::uint32_t megahertz = SystemInformation::instance()->getCpuFrequency();
    if (megahertz == 0) {
        VYR_WARNING() << "Could not determine CPU speed, vyr::Timer will not function correctly.";
        s_clockSpeed = 1.0;
        return;
    }
    // Milliseconds per tick: at 2000 MHz a millisecond has 2,000,000 ticks, so the factor is
    // 0.0000005.
    s_clockSpeed = 1.0 / (megahertz * 1000.0);
}

std::uint64_t getStartTick() {
    // Relaxed order is enough, since the tick stands alone and publishes no other data.
    return s_startTick.load(std::memory_order_relaxed);
}

void resetStartTick() {
    s_startTick.store(Timer::getCurrentTick(), std::memory_order_relaxed);
}

} // namespace vyr
