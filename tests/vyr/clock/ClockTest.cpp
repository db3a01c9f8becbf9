/*
 * Drives clocks tick by tick and checks in which frames their events, frame tasks and slaves run,
 * and in what order. A tick moves the clock on by one step, takes in the frame tasks, fires the
 * events that are due and then runs those tasks. A slave is ticked by an event on its master, so
 * it follows the same rules as other events. Many tests have callbacks append letters to a shared
 * trace, which is emptied whenever it is read. The rest cover callbacks that change, reset, tick
 * or destroy the clock in the middle of a tick, and exceptions that cut a frame short.
 */
#include <vyr/clock/Clock.h>
#include <vyr/task/Task.h>

#include "support/Allocations.h"
#include "support/Descriptions.h"
#include "support/LogCapture.h"
#include "support/Scheduling.h"

#include <cmath>

namespace vyr {
namespace {

using test::failureOf;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

/// At 64 Hz a step is exactly representable, so frames can be told from times.
constexpr double STEP = 1.0 / 64;

// Each test gets a fresh clock at 64 Hz, and the helpers tick that clock alone. A test that makes
// further clocks ticks them itself or adds them as slaves.
class Clocks : public test::SchedulerTest {
protected:
    const ref_ptr<Clock> m_clock = new Clock("clock", 64.0);

    /// The frames, out of the next ones, in which the event fires.
    std::vector<std::uint64_t> firingFrames(Clock::Event* event, int numTicks) {
        std::vector<std::uint64_t> frames;
        // The callback writes to the local vector and is registered by its address, so it has to
        // be taken off the event again before this method returns.
        m_firings.emplace_back([&] { frames.push_back(m_clock->getFrame()); });
        event->addCallback(&m_firings.back());
        for (int tick = 0; tick < numTicks; ++tick)
            m_clock->tick(true);
        event->removeCallback(&m_firings.back());
        return frames;
    }

    /// An event that adds its letter to the trace.
    Clock::Event* traced(const char* letter, double startDelay, double interval) {
        return new Clock::Event([this, letter] { m_trace += letter; }, startDelay, interval);
    }

    std::string ticksTrace(int numTicks) {
        for (int tick = 0; tick < numTicks; ++tick)
            m_clock->tick(true);
        // Hands out the letters gathered since the last call and leaves the trace empty, so that
        // each expectation sees its own ticks only.
        return std::exchange(m_trace, {});
    }

    // Events are given pointers to these callbacks. A list does not move its elements as it grows,
    // so those pointers stay valid.
    std::list<Callback> m_firings;
    std::string m_trace;
};

TEST_F(Clocks, StepByTheirFrequencyAndTimeModulation) {
    EXPECT_EQ(m_clock->getTimeStep(), STEP);
    const ref_ptr<Clock> clock = new Clock("c", 60.0);
    for (int tick = 0; tick < 3; ++tick)
        clock->tick(true);
    // The clock adds up its steps one by one, so the expected value is summed the same way; 3.0 /
    // 60 could round differently.
    EXPECT_EQ(clock->getTime(), 1.0 / 60 + 1.0 / 60 + 1.0 / 60);
    EXPECT_EQ(clock->getFrame(), 3u);

    clock->setTimeModulation(0.5);
    EXPECT_EQ(clock->getTimeStep(), 1.0 / 120);
    // Setting the step keeps the modulation and adapts the frequency: 0.5 / 0.25 = 2 Hz.
    clock->setTimeStep(0.25);
    EXPECT_EQ(clock->getFrequency(), 2.0);
    EXPECT_EQ(clock->getTimeStep(), 0.25);

    EXPECT_EQ(static_cast<Value<double>*>(clock->getResource("timeStep"))->get(), 0.25);
}

TEST_F(Clocks, ThatAreDisabledOnlyCallBackYetStillStepTo) {
    std::vector<std::uint64_t> calls;
    const Callback1<Clock*> record = [&](Clock* clock) { calls.push_back(clock->getFrame()); };
    m_clock->setEnable(false);
    // A disabled clock stays at its frame, but the callback handed to the tick is still called
    // once.
    m_clock->tick(true, record);
    EXPECT_EQ(m_clock->getFrame(), 0u);
    EXPECT_THAT(calls, ElementsAre(0u));

    // Stepping goes on until the time is reached or passed, so 2.5 steps take 3 frames. A target
    // that already lies behind, as in the next call, takes none.
    m_clock->stepTo(2.5 * STEP);
    EXPECT_EQ(m_clock->getFrame(), 3u);
    EXPECT_FALSE(m_clock->isEnabled());
    m_clock->stepTo(STEP);
    EXPECT_EQ(m_clock->getFrame(), 3u);
    m_clock->stepForward(2 * STEP);
    EXPECT_EQ(m_clock->getFrame(), 5u);
}

TEST_F(Clocks, RefuseToStepToATimeWithAStepThatIsNotPositive) {
    // With a step that is zero, negative or not a number the clock would never arrive at the
    // target, so stepping there would not end.
    for (const double modulation : {0.0, -1.0, std::nan("")}) {
        m_clock->setTimeModulation(modulation);
        EXPECT_THAT(failureOf([&] { m_clock->stepTo(1.0); }), HasSubstr("Can not step to 1"));
        // While this object lives, errors are reported without an exception. The call must then
        // return by itself and leave the clock where it was.
        const test::ErrorsDoNotThrow quiet;
        m_clock->stepTo(1.0);
        EXPECT_EQ(m_clock->getFrame(), 0u);
    }
}

TEST_F(Clocks, FireEventsInTheFramesThatTheirTimesFallInto) {
    struct Case {
        double startDelay;
        double interval;
        std::vector<std::uint64_t> frames;
    };
    // An event fires at most once in a frame, so intervals of zero or of a quarter step both come
    // down to every frame.
    const std::vector<std::uint64_t> everyFrame = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // A time falls into the frame of its whole steps, so 2.5 steps give frame 2, while a delay of
    // 0 waits for the first tick, frame 1. With an interval of 1.5 the times are 0, 1.5, 3, 4.5, 6
    // and so on. The first two are both due in frame 1, so the second moves on to frame 2, and the
    // rest fire in 3, 4, 6, 7, 9, 10 and 12.
    for (const auto& [startDelay, interval, frames] : {
             Case{0.0, -1.0, {1}},
             Case{2.5 * STEP, -1.0, {2}},
             Case{0.0, 1.5 * STEP, {1, 2, 3, 4, 6, 7, 9, 10, 12}},
             Case{3.0 * STEP, 4.0 * STEP, {3, 7, 11}},
             Case{0.0, 0.0, everyFrame},
             Case{0.0, 0.25 * STEP, everyFrame},
         }) {
        const ref_ptr<Clock::Event> event = new Clock::Event([] {}, startDelay, interval);
        m_clock->addEvent(event);
        EXPECT_EQ(firingFrames(event, 12), frames) << startDelay << " then " << interval;
        // A one-shot event has left its clock after firing, whereas a repeating one stays until
        // the reset below.
        EXPECT_EQ(event->getClock() != nullptr, interval >= 0.0);
        m_clock->reset();
    }
}

TEST_F(Clocks, CatchUpWithTheRequestedRateAfterAnIntervalShorterThanTheStep) {
    const ref_ptr<Clock::Event> event = new Clock::Event([] {}, 0.0, 0.0);
    m_clock->addEvent(event);
    (void)firingFrames(event, 100);
    event->setInterval(2.0 * STEP);
    // Frame 101 was already scheduled under the old interval. From then on the event keeps to
    // every second frame, and the 100 frames with an interval of zero leave no backlog to be
    // worked off.
    EXPECT_THAT(firingFrames(event, 6), ElementsAre(101u, 102u, 104u, 106u));
}

TEST_F(Clocks, FireTheEventScheduledLastFirst) {
    m_clock->addEvent(traced("a", 2 * STEP, -1));
    m_clock->addEvent(traced("b", 2 * STEP, -1));
    m_clock->addEvent(traced("c", 1 * STEP, 1 * STEP));
    // In frame 1 only c is due, and firing schedules it anew for frame 2. That makes it the latest
    // one there, ahead of b and a, which fire in the reverse order of their adding.
    EXPECT_EQ(ticksTrace(2), "ccba");
}

TEST_F(Clocks, NeverFireADisabledEvent) {
    const ref_ptr<Clock::Event> early = traced("e", 0.0, STEP);
    early->setEnable(false);
    m_clock->addEvent(early);
    EXPECT_EQ(ticksTrace(3), "");

    const ref_ptr<Clock::Event> event = traced("x", 0.0, 4 * STEP);
    m_clock->addEvent(event);
    EXPECT_EQ(ticksTrace(1), "x");
    event->setEnable(false);
    event->setEnable(false);
    // A change of frequency moves the scheduled events, and it must not bring a disabled one back
    // into the schedule.
    m_clock->setFrequency(128.0);
    m_clock->setFrequency(64.0);
    EXPECT_EQ(ticksTrace(12), "");

    // Switched on again, it waits an interval; switching it on once more puts nothing off.
    event->setEnable(true);
    EXPECT_EQ(ticksTrace(3), "");
    event->setEnable(true);
    EXPECT_EQ(ticksTrace(1), "x");

    const ref_ptr<Clock::Event> selfStopping = new Clock::Event("selfStopping");
    const Callback stop = [&] {
        m_trace += 's';
        selfStopping->setEnable(false);
    };
    selfStopping->addCallback(&stop);
    m_clock->addEvent(selfStopping);
    // Switched off so that only the new event can add to the trace. That one disables itself
    // within its own callback and therefore fires just once in five ticks.
    event->setEnable(false);
    EXPECT_EQ(ticksTrace(5), "s");
}

TEST_F(Clocks, LetCallbacksRemoveAndDestroyAnyEventWhileTheyFire) {
    // Observers do not own what they point to, so after the adding below the clock holds the only
    // references. Removing an event then destroys it, even the one whose callback is just running.
    observer_ptr<Clock::Event> later = traced("l", STEP, STEP);
    observer_ptr<Clock::Event> self;
    const Callback removeBoth = [&] {
        m_trace += 'r';
        m_clock->removeEvent(later);
        m_clock->removeEvent(self);
    };
    self = new Clock::Event(removeBoth, STEP, STEP);
    m_clock->addEvent(later);
    m_clock->addEvent(self);
    m_clock->addEvent(traced("o", STEP, -1));
    // The last one added, o, fires first, then the remover. It takes out l, which is due in the
    // same frame but has not had its turn, so no l appears.
    EXPECT_EQ(ticksTrace(3), "or");
    EXPECT_EQ(later.get(), nullptr);
    EXPECT_EQ(self.get(), nullptr);

    const Callback resetting = [&] {
        m_trace += 'R';
        m_clock->reset();
    };
    m_clock->addEvent(traced("a", STEP, STEP));
    m_clock->addEvent(new Clock::Event(resetting, STEP, STEP));
    EXPECT_EQ(ticksTrace(3), "R");
    // The reset in the first of the three ticks puts the frame back to 0 and drops a before it can
    // fire. The two ticks after it count up to 2.
    EXPECT_EQ(m_clock->getFrame(), 2u);
}

TEST_F(Clocks, FireEveryDueEventOnceWhenACallbackTicksAgain) {
    bool isFirst = true;
    const Callback ticking = [&] {
        m_trace += 't';
        if (std::exchange(isFirst, false))
            m_clock->tick(true);
    };
    m_clock->addEvent(traced("a", 0.0, -1));
    m_clock->addEvent(traced("b", 2 * STEP, -1));
    m_clock->addEvent(new Clock::Event(ticking, 0.0, -1));
    // In frame 1 the callback t comes first and ticks into frame 2, where b is due. Only then does
    // the outer tick go on with a, which was still waiting.
    EXPECT_EQ(ticksTrace(1), "tba") << "the inner tick fires its own events first";
    EXPECT_EQ(m_clock->getFrame(), 2u);
    EXPECT_EQ(ticksTrace(2), "");
}

TEST_F(Clocks, GoOnTickingAfterACallbackHasThrown) {
    bool mustThrow = true;
    const Callback throwing = [&] {
        m_trace += 't';
        if (std::exchange(mustThrow, false))
            throw std::runtime_error("thrown");
    };
    m_clock->addEvent(traced("a", 0.0, STEP));
    m_clock->addEvent(new Clock::Event(throwing, 0.0, 2 * STEP));
    m_clock->addEvent(traced("b", 0.0, -1));
    int numRuns = 0;
    const ref_ptr<Task> task = new Task("frame", [&] { ++numRuns; });
    m_clock->addFrameTask(task);

    // The exception passes through the tick to its caller. Since b and t came before a, the frame
    // ends without firing a and without running its task.
    EXPECT_EQ(failureOf([&] { m_clock->tick(true); }), "thrown");
    EXPECT_EQ(std::exchange(m_trace, {}), "bt");
    EXPECT_EQ(numRuns, 0);
    // The interrupted a is not lost but fires in frame 2. Frames 2, 3 and 4 give "ta", "a" and
    // "at"; in the last one a was scheduled after t and so goes first.
    EXPECT_EQ(ticksTrace(3), "taaat");
    EXPECT_EQ(numRuns, 3);
    EXPECT_EQ(task->getPreJob()->getNumDependencies(), 0u);
}

TEST_F(Clocks, GoOnTickingAfterAFrameTaskHasThrown) {
    useThreads(4);
    bool mustThrow = true;
    int numRuns = 0;
    const ref_ptr<Task> failing = new Task("failing", [&] {
        if (std::exchange(mustThrow, false))
            throw std::runtime_error("thrown");
    });
    const ref_ptr<Task> other = new Task("other", [&] { ++numRuns; });
    m_clock->addFrameTask(failing);
    m_clock->addFrameTask(other);
    // A frame task's exception also reaches the caller of the tick, wherever among the threads the
    // task ran.
    EXPECT_EQ(failureOf([&] { m_clock->tick(true); }), "thrown");
    for (Task* task : {failing.get(), other.get()}) {
        // Neither task may keep links from the failed frame, as they would carry over into the
        // next one.
        EXPECT_EQ(task->getPreJob()->getNumDependencies(), 0u);
        EXPECT_TRUE(task->getPostJob()->getChildDependencies().empty());
    }
    m_clock->tick(true);
    // The other task ran in both frames, the failed one included.
    EXPECT_EQ(numRuns, 2);
}

TEST_F(Clocks, RunTheirFrameTasksInEachFrameUnlessDisabledOrGone) {
    for (const int numThreads : {ALONE, 1, 4}) {
        useThreads(numThreads);
        const ref_ptr<Clock> clock = new Clock("c", 64.0);
        // Each task adds a different power of a hundred, so the sum tells which ones ran. The
        // counter is atomic because tasks may run on several threads at once.
        std::atomic<int> numRuns = 0;
        ref_ptr<Task> doomed = new Task("doomed", [&] { numRuns += 100; });
        const ref_ptr<Task> disabled = new Task("disabled", [&] { numRuns += 10000; });
        const ref_ptr<Task> kept = new Task("kept", [&] { ++numRuns; });
        disabled->setEnable(false);
        for (Task* task : {doomed.get(), kept.get(), disabled.get(), kept.get()})
            clock->addFrameTask(task);
        clock->tick(true);
        // Being added twice does not make the kept task run twice in a frame: 100 + 1 = 101, and
        // the disabled one adds nothing.
        EXPECT_EQ(numRuns.exchange(0), 101);

        // The clock does not keep its frame tasks alive. One that is destroyed simply drops out of
        // the following frames.
        doomed = nullptr;
        clock->tick(true);
        EXPECT_EQ(numRuns.exchange(0), 1);

        // Each removal takes back one adding, so the task runs until it has been removed as often
        // as it was added.
        clock->removeFrameTask(kept);
        clock->tick(true);
        EXPECT_EQ(numRuns.exchange(0), 1) << "it was added twice";
        clock->removeFrameTask(kept);
        clock->tick(true);
        EXPECT_EQ(numRuns.exchange(0), 0);
    }
}

TEST_F(Clocks, TakeInTheirFrameTasksBeforeTheEventsFire) {
    useThreads(4);
    ref_ptr<Task> removed = new Task("removed", [&] { m_trace += 'r'; });
    const observer_ptr<Task> gone = removed;
    const ref_ptr<Task> added = new Task("added", [&] { m_trace += 'a'; });
    const Callback change = [&] {
        m_clock->removeFrameTask(removed);
        // This drops the test's own reference. Only the frame in progress still holds the task,
        // which is gone once that frame is over.
        removed = nullptr;
        m_clock->addFrameTask(added);
    };
    m_clock->addFrameTask(removed);
    m_clock->addEvent(new Clock::Event(change, 0.0, -1));
    EXPECT_EQ(ticksTrace(1), "r") << "the frame had taken it in, and the task added waits for the next one";
    EXPECT_EQ(gone.get(), nullptr);
    EXPECT_EQ(ticksTrace(1), "a");

    bool isFirst = true;
    const Callback ticking = [&] {
        if (std::exchange(isFirst, false))
            m_clock->tick(true);
    };
    m_clock->addEvent(new Clock::Event(ticking, 0.0, -1));
    EXPECT_EQ(ticksTrace(1), "aa") << "the tick that the callback makes runs a frame of its own";
    EXPECT_EQ(m_clock->getFrame(), 4u);
}

TEST_F(Clocks, MoveTheirEventsWhenTheFrequencyChanges) {
    const ref_ptr<Clock::Event> event = new Clock::Event([] {}, 4 * STEP, 4 * STEP);
    m_clock->addEvent(event);
    m_clock->setFrequency(128.0);
    // The delay and the interval are 4/64 s, which is 8 frames at 128 Hz. The event has to be
    // moved from frame 4 to frame 8.
    EXPECT_THAT(firingFrames(event, 16), ElementsAre(8u, 16u));

    m_clock->setTimeModulation(2.0);
    EXPECT_EQ(m_clock->getTimeStep(), 2.0 / 128);
    // Modulation changes how much time a step covers, not the frames already scheduled. Frame 24
    // was fixed as 16 + 8, and only the next interval is measured in the doubled step: 4 frames,
    // up to 28.
    EXPECT_THAT(firingFrames(event, 8), ElementsAre(24u)) << "it keeps its frame";
    EXPECT_THAT(firingFrames(event, 4), ElementsAre(28u));
}

TEST_F(Clocks, TickTheirSlavesAtTheSlavesOwnRate) {
    useThreads(4);
    const ref_ptr<Clock> slave = new Clock("slave", 32.0);
    const ref_ptr<Clock> grandSlave = new Clock("grandSlave", 16.0);
    m_clock->addSlave(slave);
    slave->addSlave(grandSlave);
    EXPECT_EQ(slave->getReference(), m_clock);
    EXPECT_THAT(m_clock->getSlaves(), ElementsAre(slave.get()));

    std::atomic<int> numSlaveRuns = 0;
    std::atomic<int> numMasterRuns = 0;
    const ref_ptr<Task> slaveTask = new Task("slaveTask", [&] { ++numSlaveRuns; });
    const ref_ptr<Task> masterTask = new Task("masterTask", [&] { ++numMasterRuns; });
    slave->addFrameTask(slaveTask);
    m_clock->addFrameTask(masterTask);

    std::vector<std::uint64_t> slaveFrames;
    std::vector<std::uint64_t> grandSlaveFrames;
    std::vector<int> slaveRuns;
    for (int tick = 0; tick < 8; ++tick) {
        const std::uint64_t slaveFrame = slave->getFrame();
        const std::uint64_t grandSlaveFrame = grandSlave->getFrame();
        m_clock->tick(true);
        if (slave->getFrame() != slaveFrame)
            slaveFrames.push_back(m_clock->getFrame());
        if (grandSlave->getFrame() != grandSlaveFrame)
            grandSlaveFrames.push_back(m_clock->getFrame());
        slaveRuns.push_back(numSlaveRuns.exchange(0));
    }
    // At half the rate the slave ticks in the master's frame 1, where a delay of 0 first comes
    // due, and then in each even frame. The grandslave does the same on the slave's count: slave
    // frames 1, 2 and 4 are master frames 1, 2 and 6.
    EXPECT_THAT(slaveFrames, ElementsAre(1u, 2u, 4u, 6u, 8u));
    EXPECT_THAT(grandSlaveFrames, ElementsAre(1u, 2u, 6u));
    // The slave's task runs only in those master frames in which the slave itself has ticked.
    EXPECT_THAT(slaveRuns, ElementsAre(1, 1, 0, 1, 0, 1, 0, 1));
    EXPECT_EQ(numMasterRuns, 8);
    EXPECT_EQ(slave->getTime(), 5.0 / 32);

    slave->setFrequency(64.0);
    // The master ticks a slave through an event of its own, named after the slave's path. The
    // interval of that event must follow the slave's frequency.
    const auto* trigger =
        dynamic_cast<Clock::Event*>(m_clock->getObject(Name("SlaveTrigger(" + slave->getPath() + ")")));
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->getInterval(), 1.0 / 64);

    m_clock->removeSlave(slave);
    EXPECT_EQ(slave->getReference(), nullptr);
    EXPECT_TRUE(m_clock->getSlaves().empty());
    m_clock->tick(true);
    EXPECT_EQ(slave->getFrame(), 5u);
}

TEST_F(Clocks, RunTheFrameTasksOfASlaveThatAreLetGoOfLaterInTheFrame) {
    useThreads(4);
    ref_ptr<Task> task = new Task("slaveTask", [&] { m_trace += 'r'; });
    const Callback letGo = [&] { task = nullptr; };
    // This event is added before the slave and so fires after the slave's trigger. By then the
    // slave has taken its task into the frame, which keeps the task alive until it has run.
    m_clock->addEvent(new Clock::Event(letGo, 0.0, -1));
    const ref_ptr<Clock> slave = new Clock("slave", 64.0);
    m_clock->addSlave(slave);
    slave->addFrameTask(task);
    EXPECT_EQ(ticksTrace(2), "r") << "it was taken into the frame before the later event let go of it";
    EXPECT_EQ(task, nullptr);
}

TEST_F(Clocks, CanNotBecomeTheirOwnMasters) {
    const ref_ptr<Clock> b = new Clock("b", 64.0);
    const ref_ptr<Clock> c = new Clock("c", 64.0);
    m_clock->addSlave(b);
    b->addSlave(c);
    // Both the direct master of c and the one above it are refused. With exceptions switched off,
    // the failed call must also leave the existing links as they were.
    for (Clock* slave : {m_clock.get(), b.get()}) {
        EXPECT_THAT(failureOf([&] { c->addSlave(slave); }), HasSubstr("which already follows it"));
        const test::ErrorsDoNotThrow quiet;
        c->addSlave(slave);
    }
    EXPECT_EQ(m_clock->getReference(), nullptr);
    EXPECT_EQ(b->getReference(), m_clock);

    // One that changes masters leaves the old one.
    m_clock->addSlave(c);
    EXPECT_THAT(b->getSlaves(), testing::IsEmpty());
    EXPECT_THAT(m_clock->getSlaves(), ElementsAre(b.get(), c.get()));
    m_clock->tick(true);
    // One tick and not two, because b no longer passes its own ticks on to c.
    EXPECT_EQ(c->getFrame(), 1u);

    // A clock that is not its master can not release it.
    b->removeSlave(c);
    b->removeSlave(nullptr);
    EXPECT_EQ(c->getReference(), m_clock);
    m_clock->tick(true);
    EXPECT_EQ(c->getFrame(), 2u);
}

TEST_F(Clocks, ResetLettingGoOfEventsSlavesAndFrameTasks) {
    const ref_ptr<Clock> slave = new Clock("slave", 64.0);
    m_clock->addSlave(slave);
    observer_ptr<Clock::Event> event = traced("e", 0.0, STEP);
    m_clock->addEvent(event);
    int numRuns = 0;
    const ref_ptr<Task> task = new Task("task", [&] { ++numRuns; });
    m_clock->addFrameTask(task);
    m_clock->addFrameJob(task->getDispatchJob());
    EXPECT_EQ(ticksTrace(1), "e");

    m_clock->reset();
    EXPECT_EQ(event.get(), nullptr);
    EXPECT_EQ(m_clock->getTime(), 0.0);
    EXPECT_EQ(m_clock->getFrame(), 0u);
    EXPECT_TRUE(m_clock->getFrameJobs().empty());
    EXPECT_EQ(ticksTrace(2), "");
    // The slave keeps its own frame when its master is reset; it is merely no longer ticked. Added
    // again, it goes on from there.
    EXPECT_EQ(slave->getFrame(), 1u);
    EXPECT_EQ(numRuns, 1);

    m_clock->addSlave(slave);
    m_clock->tick(true);
    EXPECT_EQ(slave->getFrame(), 2u);
}

TEST_F(Clocks, DetachTheirEventsWhenTheyGo) {
    ref_ptr<Clock::Event> event = traced("e", 0.0, STEP);
    {
        const ref_ptr<Clock> clock = new Clock("short-lived", 60.0);
        clock->addEvent(event);
        EXPECT_EQ(event->getClock(), clock.get());
        EXPECT_EQ(event->getIndex(), 0u);
    }
    EXPECT_EQ(event->getClock(), nullptr);
    // All bits set is the index of an event that belongs to no clock.
    EXPECT_EQ(event->getIndex(), ~std::uint64_t(0));
    // None of these setters has a clock to reschedule with, and they must still work.
    event->setEnable(false);
    event->setEnable(true);
    event->setStartDelay(1.0);

    const ref_ptr<Clock> master = new Clock("master", 60.0);
    ref_ptr<Clock> slave = new Clock("slave", 30.0);
    master->addSlave(slave);
    slave = nullptr;
    EXPECT_TRUE(master->getSlaves().empty());
    master->tick(true);

    // Also one that its own event lets go of while its master ticks it.
    slave = new Clock("slave", 60.0);
    master->addSlave(slave);
    // The test holds the only owning reference to the slave, so this lets go of it from inside its
    // own tick, which the master in turn has started.
    const Callback dropping = [&] { slave = nullptr; };
    slave->addEvent(new Clock::Event(dropping, 0.0, -1));
    master->tick(true);
    EXPECT_EQ(slave, nullptr);
    EXPECT_TRUE(master->getSlaves().empty());
    master->tick(true);
}

TEST_F(Clocks, KeepTheirPlacesInTheEventListWhenOneIsRemoved) {
    std::vector<ref_ptr<Clock::Event>> events;
    for (const char* letter : {"a", "b", "c"}) {
        events.push_back(traced(letter, STEP, -1));
        m_clock->addEvent(events.back());
    }
    m_clock->removeEvent(events[0]);
    // The last event fills the gap, which turns a, b, c into c, b. Places in the list have no say
    // in the firing order, which is still c before b. Removing an event a second time changes
    // nothing.
    EXPECT_EQ(events[2]->getIndex(), 0u);
    EXPECT_EQ(events[1]->getIndex(), 1u);
    m_clock->removeEvent(events[0]);
    EXPECT_EQ(ticksTrace(1), "cb");

    // Added again, an event starts over.
    m_clock->addEvent(events[0]);
    m_clock->addEvent(events[0]);
    // Its delay counts anew from the second adding, and adding it twice in a row still makes it
    // fire once.
    EXPECT_EQ(ticksTrace(1), "a");
}

TEST_F(Clocks, StartTheTasksThatAttachToThemOrToTheirEvents) {
    int numRuns = 0;
    const ref_ptr<Task> task = new Task("task", [&] { ++numRuns; });
    const ref_ptr<Clock::Event> event = new Clock::Event("trigger");
    event->setInterval(2 * STEP);
    m_clock->addEvent(event);
    // Clocks and events both are triggers. The casts give the list a single type.
    for (TaskTrigger* trigger : {static_cast<TaskTrigger*>(m_clock.get()), static_cast<TaskTrigger*>(event.get())})
        trigger->attachTask(task);
    ticksTrace(4);
    // A task runs once for each trigger that fires, so in frames 1, 2 and 4 it runs twice.
    EXPECT_EQ(numRuns, 4 + 3) << "the event fires in frames 1, 2 and 4";

    for (TaskTrigger* trigger : {static_cast<TaskTrigger*>(m_clock.get()), static_cast<TaskTrigger*>(event.get())})
        trigger->detachTask(task);
    ticksTrace(4);
    EXPECT_EQ(numRuns, 7);
}

TEST_F(Clocks, AllocateNothingInASteadyTick) {
    useThreads(4);
    const ref_ptr<Clock> slave = new Clock("slave", 20.0);
    m_clock->addSlave(slave);
    const ref_ptr<Task> task = new Task("task", [] {});
    const ref_ptr<Task> slaveTask = new Task("slaveTask", [] {});
    m_clock->addFrameTask(task);
    slave->addFrameTask(slaveTask);
    // The intervals cover firing in every frame, at uneven distances of one or two frames, and
    // after about 19 frames (0.3 * 64 = 19.2).
    for (const double interval : {0.0, 1.5 * STEP, 0.3})
        m_clock->addEvent(new Clock::Event([] {}, 0.0, interval));
    slave->addEvent(new Clock::Event([] {}, 0.0, 0.1));
    const ref_ptr<Clock::Event> triggering = new Clock::Event("triggering");
    triggering->setInterval(3 * STEP);
    const ref_ptr<Task> triggered = new Task("triggered", [] {});
    triggering->attachTask(triggered);
    m_clock->addEvent(triggering);

    // These ticks come to about 3 s, enough for every event and both clocks to have run several
    // times and for storage to have grown to its lasting size before the counting starts.
    for (int tick = 0; tick < 200; ++tick)
        m_clock->tick(true);
    EXPECT_EQ(test::countAllocations([&] {
                  for (int tick = 0; tick < 500; ++tick)
                      m_clock->tick(true);
              }),
              0u);
}

} // namespace
} // namespace vyr
