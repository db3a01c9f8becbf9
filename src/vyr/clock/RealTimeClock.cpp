/*
 * Turns real time into fixed-length clock steps. A call to tick() measures the seconds since the
 * last batch of steps began, adds the unused remainder, and runs as many whole steps as fit and as
 * the average step cost allows. It then times the batch to refresh that average for the next call.
 */
#include <vyr/clock/RealTimeClock.h>

#include <vyr/Timer.h>
#include <vyr/object/XmlLoaderRegistrator.h>

#include <cstdint>
#include <limits>

namespace vyr {

namespace {

const XmlLoaderRegistrator s_loader("RealTimeClock", [](TiXmlElement*, Device*) { return RealTimeClock::instance(); });

constexpr double FREQUENCY = 720.0;
constexpr double LONGEST_CALL = 1.0 / 30.0; ///< In seconds; more real time than this is dropped.
constexpr double HEADROOM = 1.2;
constexpr double SMOOTHING = 0.9;
constexpr double MILLISECONDS_PER_SECOND = 1000.0;

/// Truncated. Beyond what an int holds counts as the most it holds, and not a number as 0.
int wholePart(double quotient) {
    constexpr int MOST = std::numeric_limits<int>::max();
    if (!(quotient >= 0.0))
        return 0;
    return quotient >= MOST ? MOST : static_cast<int>(quotient);
}

double wallSeconds() {
    return Timer::convertToMs(Timer::getCurrentTick()) / MILLISECONDS_PER_SECOND;
}

} // namespace

RealTimeClock* RealTimeClock::instance() {
    static const ref_ptr<RealTimeClock> s_clock = new RealTimeClock("realTime", FREQUENCY);
    return s_clock.get();
}

RealTimeClock::RealTimeClock(const Name& name, double frequency, TimeSource readSeconds)
    : Clock(name, frequency), m_readSeconds(readSeconds ? std::move(readSeconds) : &wallSeconds),
      m_restart(m_readSeconds()), m_averageTickCost(getTimeStep()) {}

void RealTimeClock::tick() {
    double elapsed = m_readSeconds() - m_restart + m_remainder;
    // Written as a negation so that an elapsed time that is not a number is also replaced by the
    // limit.
    if (!(elapsed < LONGEST_CALL))
        elapsed = LONGEST_CALL;
    if (std::exchange(m_isFirstTick, false))
        elapsed = 0.0;

    const double timeStep = getTimeStep();
    if (!(timeStep > 0.0))
        return;
    const int numFitting = wholePart(elapsed / timeStep);
    // Neither m_restart nor m_remainder has changed yet, so an interval too short for a step keeps
    // growing over the following calls.
    if (numFitting == 0)
        return;
    const int numAffordable = wholePart(elapsed / m_averageTickCost * HEADROOM);
    // At least one step runs however costly steps have become. With steps of 1/720 s, 5 ms fit
    // three and leave about 0.83 ms in m_remainder.
    const int numSteps = numAffordable < 1 ? 1 : std::min(numAffordable, numFitting);
    m_remainder = elapsed - numSteps * timeStep;

    // Restarted before the steps, so the time they take counts as elapsed in the next call.
    m_restart = m_readSeconds();
    for (int step = 0; step < numSteps; ++step)
        Clock::tick(true);
    const double cost = m_readSeconds() - m_restart;
    // Three steps taking 6 ms in all move an average of 1 ms to 6 * 0.1 / 3 + 0.9 = 1.1 ms.
    m_averageTickCost = cost * (1.0 - SMOOTHING) / numSteps + m_averageTickCost * SMOOTHING;
}

} // namespace vyr
