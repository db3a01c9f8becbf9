#pragma once

#include <vyr/Export.h>

#include <cstdint>

namespace vyr {

/// A stopwatch on the processor's time-stamp counter, cheap enough to wrap every job. Times are in milliseconds.
///
/// The length of a tick is known once vyrCore::init() has run; until then times come out negative.
class VYR_EXPORT Timer {
public:
    Timer() = default;

    explicit Timer(bool startNow) {
        if (startNow)
            start();
    }

    /// Does nothing when it runs already.
    void start() {
        if (m_isRunning)
            return;
        m_isRunning = true;
        m_startTick = getCurrentTick();
    }

    /// Does nothing when it is not running.
    void stop() {
        m_numTicks += ticksSinceStart();
        m_isRunning = false;
    }

    void reset(bool startNow = false) { *this = Timer(startNow); }

    /// The time of the finished spans.
    [[nodiscard]] double getTime() const { return convertToMs(m_numTicks); }

    /// The time of the finished spans and of the one that is running.
    [[nodiscard]] double getCurrentTime() const { return convertToMs(m_numTicks + ticksSinceStart()); }

    [[nodiscard]] std::uint64_t getNumTicks() const { return m_numTicks; }
    [[nodiscard]] std::uint64_t getStartTick() const { return m_startTick; }
    [[nodiscard]] bool isRunning() const { return m_isRunning; }

    [[nodiscard]] static std::uint64_t getCurrentTick() { return __builtin_ia32_rdtsc(); }
    [[nodiscard]] static double convertToMs(std::uint64_t ticks) { return static_cast<double>(ticks) * clockSpeed(); }

    /// Works out the length of a tick. vyrCore::init() does this before anything else.
    static void initClockSpeed();

private:
    static double clockSpeed() { return s_clockSpeed; }

    [[nodiscard]] std::uint64_t ticksSinceStart() const { return m_isRunning ? getCurrentTick() - m_startTick : 0; }

    static double s_clockSpeed; ///< Milliseconds per tick.

    std::uint64_t m_startTick = 0;
    std::uint64_t m_numTicks = 0;
    bool m_isRunning = false;
};

/// The counter as it stood at the last vyrCore::init() or resetStartTick(); 0 before that.
[[nodiscard]] VYR_EXPORT std::uint64_t getStartTick();
VYR_EXPORT void resetStartTick();

} // namespace vyr
