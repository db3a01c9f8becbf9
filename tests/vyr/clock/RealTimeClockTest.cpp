#include <vyr/clock/RealTimeClock.h>

#include "support/Allocations.h"
#include "support/Scheduling.h"

namespace vyr {
namespace {

constexpr double STEP = 1.0 / 720;

/// The time that a test moves on by hand, in seconds.
struct Wall {
    double m_now = 100.0;
    double m_stepCost = 0.0;
};

/// A real-time clock on a wall that the test moves, and whose steps each cost the test's figure of wall time.
class PacedClock : public Wall, public RealTimeClock {
public:
    PacedClock() : RealTimeClock("paced", 720.0, [this] { return m_now; }) {
        m_costly->setInterval(0.0);
        addEvent(m_costly);
    }

    /// The number of steps that one tick() takes after the wall has moved on by that many seconds.
    std::uint64_t stepsAfter(double seconds) {
        m_now += seconds;
        const std::uint64_t before = getFrame();
        tick();
        return getFrame() - before;
    }

private:
    const Callback m_cost = [this] { m_now += m_stepCost; };
    const ref_ptr<Clock::Event> m_costly = new Clock::Event(m_cost, 0.0, 0.0);
};

class RealTimeClocks : public test::SchedulerTest {
protected:
    const ref_ptr<PacedClock> m_clock = new PacedClock;
};

TEST_F(RealTimeClocks, TakeNoStepAtTheFirstTick) {
    EXPECT_EQ(m_clock->stepsAfter(5.0), 0u);
    EXPECT_EQ(m_clock->getTime(), 0.0);

    // The next one measures from the clock's making, and so also catches up with that pause no more than a little.
    EXPECT_EQ(m_clock->stepsAfter(0.0), 24u);
}

TEST_F(RealTimeClocks, TakeTheWholeStepsThatFitAndCarryTheRest) {
    (void)m_clock->stepsAfter(0.0);
    EXPECT_EQ(m_clock->stepsAfter(5.5 * STEP), 5u) << "six would be affordable";
    EXPECT_EQ(m_clock->stepsAfter(0.4 * STEP), 0u);
    EXPECT_EQ(m_clock->stepsAfter(0.2 * STEP), 1u) << "the half step was carried, and so were the 0.4";
    EXPECT_NEAR(m_clock->getTime(), 6 * STEP, 1e-15);
}

TEST_F(RealTimeClocks, DropWhatALongPauseHoldsBeyondAThirtiethOfASecond) {
    (void)m_clock->stepsAfter(0.0);
    EXPECT_EQ(m_clock->stepsAfter(5.0), 24u);
    EXPECT_EQ(m_clock->stepsAfter(0.5 * STEP), 0u);
    EXPECT_EQ(m_clock->stepsAfter(0.6 * STEP), 1u);
}

TEST_F(RealTimeClocks, TakeFewerStepsWhenStepsCostMoreThanTheyStandFor) {
    m_clock->m_stepCost = 2 * STEP;
    (void)m_clock->stepsAfter(0.0);
    for (int call = 0; call < 300; ++call)
        (void)m_clock->stepsAfter(1.0 / 30);

    // 1/30 s at 2/720 s a step, with a fifth to spare, affords 14.4 steps. The 10 steps left over are carried, but a
    // call never measures more than 1/30 s.
    EXPECT_EQ(m_clock->stepsAfter(1.0 / 30), 14u);
    EXPECT_EQ(m_clock->stepsAfter(0.0), 14u) << "the steps themselves took 28/720 s";

    m_clock->m_stepCost = 0.0;
    for (int call = 0; call < 300; ++call)
        (void)m_clock->stepsAfter(1.0 / 30);
    EXPECT_EQ(m_clock->stepsAfter(0.05), 24u) << "steps that cost next to nothing are not capped";
}

TEST_F(RealTimeClocks, FollowRealTimeAtAnyTimeModulation) {
    m_clock->setTimeModulation(2.0);
    (void)m_clock->stepsAfter(0.0);
    EXPECT_EQ(m_clock->stepsAfter(11 * STEP), 5u);
    EXPECT_NEAR(m_clock->getTime(), 10 * STEP, 1e-15);

    for (const double modulation : {0.0, -1.0, std::nan("")}) {
        m_clock->setTimeModulation(modulation);
        EXPECT_EQ(m_clock->stepsAfter(1.0), 0u) << modulation;
    }
}

TEST_F(RealTimeClocks, AllocateNothingInASteadyTick) {
    m_clock->m_stepCost = 0.1 * STEP;
    for (int call = 0; call < 50; ++call)
        (void)m_clock->stepsAfter(1.0 / 60);
    EXPECT_EQ(test::countAllocations([&] {
                  for (int call = 0; call < 100; ++call)
                      (void)m_clock->stepsAfter(1.0 / 60);
              }),
              0u);
}

TEST_F(RealTimeClocks, KeepToTheWallWithTheirOwnTimeSource) {
    RealTimeClock* clock = RealTimeClock::instance();
    EXPECT_EQ(clock, RealTimeClock::instance());
    EXPECT_EQ(clock->getTimeStep(), STEP);
    const std::uint64_t frame = clock->getFrame();
    clock->tick();
    EXPECT_EQ(clock->getFrame(), frame) << "the first tick takes no step";
    clock->tick();
    EXPECT_LE(clock->getFrame() - frame, 24u);
}

} // namespace
} // namespace vyr
