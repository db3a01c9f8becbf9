#pragma once

#include <vyr/clock/Clock.h>

#include <functional>

namespace vyr {

/// The clock that keeps pace with the wall: each tick() takes as many steps as the real time since the last one holds,
/// and carries the rest over.
///
///     while (isRunning) {
///         RealTimeClock::instance()->tick();
///         draw();
///     }
///
/// A call takes at most a thirtieth of a second's worth of steps, and drops the rest of a longer pause. When steps have
/// cost more real time than they stand for, it takes fewer, so that the simulation slows down instead of falling ever
/// further behind: no more than fit into the measured time at the average cost of a step, plus a fifth, and at least
/// one. The first call takes none.
///
/// The other operations of a clock work as for any clock, and leave the pacing alone.
class VYR_EXPORT RealTimeClock : public Clock {
public:
    /// The one named "realTime", at 720 ticks per second, made by the first call. It is also what the tag
    /// "RealTimeClock" loads. The first call must not race with another.
    [[nodiscard]] static RealTimeClock* instance();

    using Clock::tick;

    /// One pacing step. A step that is not positive takes none.
    void tick();

protected:
    /// Seconds of a steady clock, from any origin.
    using TimeSource = std::function<double()>;

    /// The pacing reads the time through the source alone; by default that is the processor's time-stamp counter.
    RealTimeClock(const Name& name, double frequency, TimeSource readSeconds = {});
    ~RealTimeClock() override = default;

private:
    TimeSource m_readSeconds;
    bool m_isFirstTick = true;
    double m_remainder = 0.0; ///< Seconds measured but not yet stepped.
    double m_restart;         ///< When the last steps began, or the clock was made.
    double m_averageTickCost; ///< Smoothed real seconds that one step has taken.
};

} // namespace vyr
