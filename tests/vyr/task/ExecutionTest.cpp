/*
 * Builds small task graphs, executes them alone and on several threads, and checks order, errors,
 * nesting, choice of thread, waiting and timing. Traced tasks leave their letter in a string of
 * the fixture, which traceOf reads after a run and takeTrace reads without one, so an order of
 * execution becomes a comparison of strings. Where a run must fail, failureOf turns the exception
 * into its text. Many tests repeat a graph for several thread counts, which also shows that a
 * failed run leaves it fit for the next.
 */
#include <vyr/object/RebindScope.h>
#include <vyr/scheduler/JobPool.h>
#include <vyr/statistics/TaskTimingReportHandle.h>
#include <vyr/task/LoopTask.h>
#include <vyr/task/ProxyTask.h>
#include <vyr/task/ThreadTask.h>

#include "support/Descriptions.h"
#include "support/LogCapture.h"
#include "support/Scheduling.h"

#include <barrier>
#include <thread>

namespace vyr {
namespace {

using test::failureOf;
using testing::HasSubstr;

using Execution = test::SchedulerTest;

// Keeps the job busy for at least that long, so that a measured time has a known lower bound; 0
// ends at the first check.
void spinFor(double milliseconds) {
    const Timer timer(true);
    spinUntil([&] { return timer.getCurrentTime() >= milliseconds; });
}

TEST_F(Execution, TakesInWhatDependsOnTheTask) {
    const ref_ptr<Task> a = traced("a"), b = traced("b"), c = traced("c");
    // Nothing but a is executed below; b and c run because they depend on it, directly and through
    // b.
    b->addDependency(a);
    c->addDependency(b);
    for (const int numThreads : {ALONE, 1, 4}) {
        useThreads(numThreads);
        a->setEnable(true);
        EXPECT_EQ(traceOf(a), "abc");
        // A disabled task is left out itself, yet the ones behind it still run: "bc".
        a->setEnable(false);
        EXPECT_EQ(traceOf(a), "bc");
    }
}

TEST_F(Execution, ThrowsTheFirstExceptionOnceTheRestIsThrough) {
    bool mustFail = false;
    // The parameter pack lets one lambda serve as a job without arguments and as an event callback
    // that takes a Task*.
    const auto failing = [&](const char* text) {
        return [&mustFail, text](auto...) {
            if (mustFail)
                throw std::runtime_error(text);
        };
    };
    // The events are given its address, so it stands outside the loop and outlives the tasks made
    // there.
    const Callback1<Task*> inEvent = failing("first");
    // The failure comes from the job for 0, from the start event for 1 and from the completion
    // event for 2.
    for (const int place : {0, 1, 2}) {
        Task* culprit = place == 0 ? new Task("culprit", failing("first")) : new Task("culprit");
        if (place > 0)
            (place == 1 ? culprit->getStartEvent() : culprit->getCompletionEvent()).addCallback(&inEvent);
        Task* second = new Task("second", failing("second"));
        const auto independent = group({traced("i"), new Task("idle"), new Task("idle"), second});
        const auto all = group({group({culprit, traced("d")}), independent}, true);

        for (const int numThreads : {ALONE, 1}) {
            useThreads(numThreads);
            mustFail = true;
            EXPECT_EQ(failureOf([&] { all->execute(); }), "first");
            // The task d, behind the culprit, is dropped, while the independent branch still runs
            // and leaves its "i". What second throws later is not reported.
            EXPECT_EQ(takeTrace(), "i");
            // With the failures switched off, the same graph must run in full, so nothing of the
            // failed run may stick to it.
            mustFail = false;
            EXPECT_THAT(traceOf(all), testing::AnyOf("id", "di"));
        }
    }
}

TEST_F(Execution, OfATaskFromInsideItselfIsAnError) {
    // Filled in later, because inner needs a way to reach tasks that are built around it.
    Task* victim = nullptr;
    Task* inner = new Task("inner", [&] { victim->execute(); });
    const auto nested = group({inner});
    const auto outer = group({new ProxyTask(nested), traced("a")});
    for (const int numThreads : {ALONE, 1, 4}) {
        useThreads(numThreads);
        // The three victims are the running task itself, the group that the proxy executes, and
        // the outermost group, so the check has to look beyond the innermost execution.
        for (Task* enclosing : {inner, nested.get(), outer.get()}) {
            victim = enclosing;
            EXPECT_THAT(failureOf([&] { outer->execute(); }), HasSubstr("A task can not execute itself"));
            // With errors that do not throw, the refused execute returns, inner ends normally and
            // the run goes on to a.
            const test::ErrorsDoNotThrow quiet;
            EXPECT_EQ(traceOf(outer), "a");
        }
    }
}

TEST_F(Execution, OfTwoTasksThatWaitForEachOtherIsAnError) {
    useThreads(2);
    std::barrier meeting(2);
    std::array<ref_ptr<Task>, 2> tasks;
    std::atomic<int> numStarted = 0;
    const auto both = group({}, true);
    for (const std::size_t index : {0, 1}) {
        tasks[index] = new Task("task", [&, index] {
            // The first two starts meet at the barrier, so both tasks are running before either
            // executes the other. A later start has to pass by, since it would find no partner and
            // block.
            if (++numStarted <= 2)
                meeting.arrive_and_wait();
            tasks[1 - index]->execute();
        });
        auto* proxy = new ProxyTask(tasks[index]);
        // Proxy and task are pinned to the same thread, one pair to each of the two; on a single
        // thread the first to arrive at the barrier would wait for good.
        proxy->setTargetThread(Thread::getThread(index));
        tasks[index]->setTargetThread(Thread::getThread(index));
        both->addSubtask(proxy);
    }
    EXPECT_THAT(failureOf([&] { both->execute(); }), HasSubstr("can not finish while this thread waits for it"));
}

TEST_F(Execution, NestsSixtyFourDeepAndNoDeeper) {
    ref_ptr<Task> deepest = traced("x");
    // The loop adds 63 proxies, which with x itself makes 64 executions inside one another, the
    // most that is allowed. One more proxy makes 65.
    for (int depth = 1; depth < 64; ++depth)
        deepest = new ProxyTask(deepest);
    const ref_ptr<Task> tooDeep = new ProxyTask(deepest);
    for (const int numThreads : {ALONE, 1, 4}) {
        useThreads(numThreads);
        EXPECT_THAT(failureOf([&] { tooDeep->execute(); }), HasSubstr("More than 64 nested executions"));
        // Running the deepest permitted nest right after the failure shows that the failure gave
        // its levels back.
        EXPECT_EQ(traceOf(deepest), "x");
    }
}

TEST_F(Execution, ThatIsNestedHelpsWithAnOuterTaskThatItWaitsFor) {
    Task* late = traced("a");
    Task* dependent = traced("b");
    dependent->addDependency(late);
    // The proxy executes dependent in a nested run, but late belongs to the outer one. With one
    // thread, that thread may already sit in the nested run, and then has to take up the outer
    // task from there or wait forever.
    const auto outer = group({new ProxyTask(group({dependent})), group({new Task("idle"), late})}, true);
    for (const int numThreads : {1, 2}) {
        useThreads(numThreads);
        // With two threads the interleaving differs from run to run, hence the repetition.
        for (int run = 0; run < 50; ++run)
            ASSERT_EQ(traceOf(outer), "ab");
    }
}

TEST_F(Execution, EndsOnItsOwnThreadWithoutPinningTheTaskThere) {
    useThreads(3);
    std::vector<int> ids;
    // Serves both as the body of the job and as the completion callback, so a run of the task adds
    // two ids: where it worked, then where it ended.
    const Callback1<Task*> noteThread = [&](Task*) { ids.push_back(Thread::getCurrentThread()->getId()); };
    const ref_ptr<Task> task = new Task("task", [&] { noteThread(nullptr); });
    task->getCompletionEvent().addCallback(&noteThread);
    task->setTargetThread(Thread::getThread(2));

    task->execute();
    EXPECT_EQ(task->getDispatchThread(), Thread::getMainThread());
    group({task})->execute();
    setNumThreads(1);
    task->execute();
    // Executed directly, the task works on thread 2 and completes on the caller's thread 0. Inside
    // a group it also completes on 2. With one thread left, both happen on 0.
    EXPECT_THAT(ids, testing::ElementsAre(2, 0, 2, 2, 0, 0));
}

TEST_F(Execution, WaitsForTheJobsThatItsJobsQueue) {
    Job queued(
        [this] {
            // Delays the note, so that an execute that did not wait for the queued job would
            // return before the "q" and the exception.
            spinFor(1);
            note("q");
            throw std::runtime_error("from the queued job");
        },
        1);
    const ref_ptr<Task> task = new Task("task", [&] { JobPool::instance()->addJob(&queued); });
    for (const int numThreads : {ALONE, 4}) {
        useThreads(numThreads);
        EXPECT_EQ(failureOf([&] { task->execute(); }), "from the queued job");
        EXPECT_EQ(takeTrace(), "q");
    }
}

TEST_F(Execution, IsTakenInTurnsByTheClientsThreads) {
    useThreads(4);
    // A plain int will do because the runs of shared take turns; overlapping runs could lose
    // increments and miss 4 * 200 = 800.
    int numRuns = 0;
    const auto shared = group({new Task("count", [&] { ++numRuns; }), new Task("idle")}, true);
    {
        // The inner block joins the clients before the count is read.
        std::vector<std::jthread> clients;
        for (int i = 0; i < 4; ++i)
            clients.emplace_back([&] {
                // A client's thread counts as the main thread while it is outside the pool's own
                // threads.
                EXPECT_TRUE(Thread::isMainThread());
                for (int run = 0; run < 200; ++run)
                    shared->execute();
            });
    }
    EXPECT_EQ(numRuns, 800);
}

TEST_F(Execution, ReleasesThoseWhoWaitForTheTask) {
    std::atomic<int> numRuns = 0;
    std::atomic<int> numReleased = 0;
    const ref_ptr<Task> task = new Task("task", [&] { ++numRuns; });
    // Declared after the task and the counters, so the threads are joined before what they use is
    // destroyed.
    std::vector<std::jthread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            task->wait();
            EXPECT_GT(numRuns, 0);
            ++numReleased;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // A waiter that arrives after a run needs another one, so the task is executed again at each
    // check until all three are through.
    spinUntil([&] { return task->execute(), numReleased == 3; });
}

TEST_F(Execution, NeedsNoStackForALongChain) {
    constexpr int LENGTH = 30000;
    const RebindScope noRebind(false);
    int numRuns = 0;
    std::vector<ref_ptr<Task>> chain;
    for (int i = 0; i < LENGTH; ++i) {
        chain.emplace_back(new Task(std::to_string(i), [&] { ++numRuns; }));
        if (i > 0)
            chain[i]->addDependency(chain[i - 1]);
    }
    chain.front()->execute();
    // Starts the chain a second time straight from the first task's pre job, past execute, which
    // brings the count to 2 * LENGTH.
    chain.front()->getPreJob()->getSelfCallback()();
    EXPECT_EQ(numRuns, 2 * LENGTH);
    // This search has to follow 29999 links, so it must not recurse either.
    EXPECT_TRUE(chain.back()->hasDependency(chain.front()));
    // Dependents go first, so the chain is taken apart link by link instead of in one deep
    // cascade.
    while (!chain.empty())
        chain.pop_back();
}

TEST_F(Execution, ThatIsNotSupportedEndsTheProcess) {
    const ref_ptr<Task> task = new Task("task");
    // A death test runs its statement in a child process, so the task is intact for the next one.
    EXPECT_DEATH(task->execute(false), "vyrAbort: TODO");
    EXPECT_DEATH(task->printBindings(), "vyrAbort: TODO");
    EXPECT_DEATH(task->preDispatch(), "@task: Does not support pre-dispatching...");
}

using ThreadTasks = test::SchedulerTest;

TEST_F(ThreadTasks, RunOnEachThreadAtOnceEvenWhenAllAreAsleep) {
    // The size of a barrier is fixed when it is made, so each thread count gets a new one.
    std::optional<std::barrier<>> meeting;
    std::array<int, 8> numRuns{};
    const auto meet = [&] {
        // Needs no atomic, as a thread touches just the element of its own id.
        ++numRuns[Thread::getCurrentThread()->getId()];
        meeting->arrive_and_wait();
    };
    const ref_ptr<ThreadTask> task = new ThreadTask(
        "task", [this] { note("p"); }, meet, 6);
    for (const int numThreads : {4, 8, 2}) {
        useThreads(numThreads);
        // The task asks for 6 threads and gets no more than there are: 4, 6 and 2. The barrier
        // opens only when that many are inside the job at once.
        meeting.emplace(std::min(numThreads, 6));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        task->execute();
    }
    task->setNumThreads(0);
    task->execute();
    // Threads 0 and 1 took part in three runs, 2 and 3 in two, 4 and 5 in one. The fourth run, set
    // to 0 threads, adds no count but still its "p".
    EXPECT_THAT(numRuns, testing::ElementsAre(3, 3, 2, 2, 1, 1, 0, 0));
    EXPECT_EQ(takeTrace(), "pppp");

    Task::setSingleThreadMode(true);
    // Two threads are left from the loop, so the job runs twice even in single thread mode.
    EXPECT_EQ(traceOf(ref_ptr(new ThreadTask([this] { note("t"); }, 6))), "tt");
}

struct Timings : test::SchedulerTest {
    // The statistics are shared by the whole process and must not stay enabled for later tests.
    ~Timings() override { Statistics::instance()->setEnable(false); }

    static const TaskTimingReportHandle& handleOf(Task* task) {
        // Casting to a reference makes a handle of another type throw instead of yielding null.
        return dynamic_cast<TaskTimingReportHandle&>(*Statistics::instance()->getProviderHandle(task));
    }
};

TEST_F(Timings, OfTheLastRunSetTheCostOfTheNext) {
    double duration = 2;
    const ref_ptr<Task> task = new Task("task", [&] { spinFor(duration); });
    const Job& dispatch = *task->getDispatchJob();
    task->execute();
    // The first run had no measured time to go by and used the default of 100.
    EXPECT_EQ(dispatch.getCostEstimate(), 100u);

    // Read before the next run overwrites it.
    const double measured = dispatch.getExecutionTime();
    EXPECT_GE(measured, 2);
    EXPECT_GE(task->getWallTime() - task->getOverheadTime(), 2 - 1e-4);
    duration = 0;
    task->execute();
    // The estimate comes from the run before: 2 ms would give 100000. The second run lasts almost
    // no time, so its own duration can not be the source.
    EXPECT_EQ(dispatch.getCostEstimate(), static_cast<unsigned>(measured * 50000));
    EXPECT_GT(task->getAccumulatedWallTime(), measured);
    EXPECT_EQ(task->getComputeCost(), 0);
    EXPECT_EQ(handleOf(task).getWallTime()->accumulated, 0) << "collection is off";
}

TEST_F(Timings, AddUpThroughGroupsLoopsAndProxies) {
    Task::setAccumulatePerformanceStatistics(true);
    Statistics::instance()->setEnable(true);
    Job extra([] { spinFor(0.1); }, 1);
    Task* leaf = new Task("leaf", [] { spinFor(0.1); });
    leaf->addJob(&extra);
    Task* off = new Task("off", [] { spinFor(0.1); });
    const ref_ptr<Task> loop = new LoopTask;
    dynamic_cast<Value<std::uint64_t>&>(*loop->getResource("numIterations")).set(4);
    loop->addSubtask(leaf);
    loop->addSubtask(off);
    const auto top = group({new ProxyTask(loop)});
    top->execute();
    off->setEnable(false);
    // With false the reset stops at top, so the proxy below keeps the sum of both runs, as the
    // check of the subtask shows.
    top->resetAccumulationTimers(false);
    top->execute();

    // A round is leaf's own job plus the extra one, and the loop makes 4 of them. That top costs
    // the same shows that the disabled task adds nothing.
    const auto oneRound = static_cast<float>(leaf->getDispatchJob()->getExecutionTime() + extra.getExecutionTime());
    EXPECT_FLOAT_EQ(leaf->getComputeCost(), 4 * oneRound);
    EXPECT_FLOAT_EQ(top->getComputeCost(), 4 * oneRound);
    EXPECT_EQ(top->getAccumulatedComputeCost(), top->getComputeCost());
    EXPECT_GT(top->getSubtasks().front()->getAccumulatedComputeCost(), top->getComputeCost());
    EXPECT_EQ(handleOf(top).getComputeCost()->value, top->getComputeCost());
    EXPECT_EQ(handleOf(top).getWallTime()->value, top->getWallTime());
    EXPECT_EQ(handleOf(leaf).getParent(), &handleOf(loop));
}

TEST_F(Timings, AreNotReportedByATaskThatTheStatisticsRefused) {
    struct Placed : Task {
        Placed() : Task("placed") {}
        ~Placed() override = default;
    };
    // The test chooses the address of the task, so that it can be registered for something else
    // beforehand.
    alignas(Placed) std::byte room[sizeof(Placed)];
    Statistics::instance()->setEnable(true);
    Statistics::instance()->registerDataProvider(room, "forgotten", nullptr);

    const test::ErrorsDoNotThrow quiet;
    test::LogCapture log(Notify::NOTIFY_ERROR);
    auto* task = new (room) Placed;
    task->execute();
    // Placement new calls for an explicit destructor call and no delete.
    task->~Placed();
    EXPECT_THAT(log.take(), testing::StartsWith("A task tried to register itself as a task timing provider"));
    // The entry made by hand must have survived the task, whose destructor may not remove what it
    // did not register. It also has to go before the room on the stack does.
    EXPECT_TRUE(Statistics::instance()->unregisterProvider(room));
}

} // namespace
} // namespace vyr
