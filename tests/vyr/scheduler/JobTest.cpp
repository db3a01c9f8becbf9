/*
 * Checks the order in which jobs run, what becomes of copies, groups and failures, and how a pool
 * hands jobs out. Jobs leave one letter each in a shared trace, so most tests run something and
 * compare the trace with a word. The first tests call jobs directly, and later ones go through
 * tasks or pools, where cost estimates decide how much a thread takes at a time. Jobs are linked
 * by plain pointers and live on the test's stack, so their work must be over before the test
 * returns.
 */
#include <vyr/scheduler/JobKinds.h>
#include <vyr/scheduler/JobPool.h>
#include <vyr/task/ThreadTask.h>
#include <vyrData/format/Element.h>

#include "support/Descriptions.h"
#include "support/LogCapture.h"
#include "support/Scheduling.h"

#include <thread>

namespace vyr {
namespace {

using test::failureOf;
using testing::ElementsAre;

// A traced job keeps only the pointer to its name, which is why the names are string literals.
struct Jobs : test::SchedulerTest {
    Job tracedJob(const char* name, unsigned cost = 1) {
        return {[this, name] { note(name); }, cost};
    }
};

TEST_F(Jobs, RunDepthFirstOnceAllTheirParentsHave) {
    Job top, left = tracedJob("l"), below = tracedJob("b"), right = tracedJob("r"), join = tracedJob("j");
    left.addDependency(&top);
    right.addDependency(&top);
    below.addDependency(&left);
    join.addDependency(&left);
    join.addDependency(&right);
    // The joining job does not depend directly on the top one, so removing that link must change
    // nothing.
    join.removeDependency(&top);
    top.execute();
    top.execute();
    // After l its child b is ready and goes before r, while j has to wait for both l and r. The
    // second run gives the same four letters, so the counts of awaited parents must start afresh
    // each time.
    EXPECT_EQ(takeTrace(), "lbrjlbrj");

    left.setCallback([] { throw std::runtime_error("left"); });
    EXPECT_EQ(failureOf([&] { top.execute(); }), "left");
    // The failure holds back b and j, which need the left job, but r still runs before the
    // exception comes out.
    EXPECT_EQ(takeTrace(), "r");

    left.setCallback({});
    std::deque<Job*> queue;
    // Given a queue, a job appends the children that have become ready instead of running them.
    // The left one yields only b, and j follows when the right one has run too, which also shows
    // that the failed run left no stale counts behind.
    left.execute(queue);
    right.execute(queue);
    EXPECT_THAT(queue, ElementsAre(&below, &join));
    join.execute(queue);
    EXPECT_EQ(takeTrace(), "rj");
}

TEST_F(Jobs, ThatAreCopiedCallThemselves) {
    std::vector<IndexRange> ranges;
    const RangeJob::RangeCallback record = [&](IndexRange range) { ranges.push_back(range); };
    Vector<RangeJob> jobs;
    for (std::size_t i = 0; i < 5; ++i)
        jobs.push_back(RangeJob(record, {10 * i, 10 * i + 64}, 3));
    // After this the first job must cover 40 to 104, the range of the last. A callback that still
    // pointed at the job it was copied from would refer to one that is removed on the next line,
    // or to the vector's former memory.
    jobs[0] = jobs[4];
    jobs.pop_back();
    jobs[0].execute();
    jobs[1].getSelfCallback()();
    EXPECT_THAT(ranges, ElementsAre(IndexRange(40, 104), IndexRange(10, 74)));
    // The range has 64 elements at a cost of 3 each, which makes 192.
    EXPECT_EQ(jobs[0].getCostEstimate(), 192u);
    EXPECT_THROW(RangeJob().execute(), boost::bad_function_call);

    const ref_ptr<Task> task = traced("t");
    const vyrData::AbstractFormat* format = vyrData::getFormat("TaskJob");
    const vyrData::Element element(format);
    // The source is a temporary that dies at the end of this statement, so the job executed below
    // must be a full copy.
    format->copyElement(element.ptr(), std::make_unique<TaskJob>(task).get());
    static_cast<Job*>(element.ptr())->execute();
    EXPECT_EQ(takeTrace(), "t");
}

TEST_F(Jobs, InAGroupRunAsOneAndCostAsMuchAsAll) {
    Job a = tracedJob("a", 50), b = tracedJob("b", 50), ignored = tracedJob("i"), empty;
    // A group runs the jobs it was given but not those that depend on them, so no i may appear in
    // the trace.
    ignored.addDependency(&a);
    JobGroup jobs;
    // The two jobs cost 50 each. A new group starts with an estimate of 100, which makes 200, and
    // init() brings it to zero, so the second round gives 100.
    for (const unsigned expectedCost : {200, 100}) {
        jobs.addJob(&a);
        jobs.addJob(&b);
        EXPECT_EQ(jobs.getCostEstimate(), expectedCost);
        JobGroup(jobs).getCallback()();
        EXPECT_EQ(takeTrace(), "ab");
        jobs.init();
    }
    // The group is empty again after init(), so the exception can only come from this job, which
    // has no callback.
    jobs.addJob(&empty);
    EXPECT_THROW(jobs.execute(), boost::bad_function_call);
}

TEST_F(Jobs, CanBeWaitedForEvenWhenTheyFail) {
    Job watched(
        [this] {
            note("w");
            throw std::runtime_error("");
        },
        1);
    {
        // The waiter hangs on the watched job as a child, so it must exist before the job starts.
        // It can be used again for a second run, and takes itself off the job when it is
        // destroyed.
        WaitJob waiter(&watched);
        for (int run = 0; run < 2; ++run) {
            const std::jthread other([&] { EXPECT_THROW(watched.execute(), std::runtime_error); });
            waiter.wait();
            EXPECT_EQ(takeTrace(), "w");
        }
    }
    EXPECT_TRUE(watched.getChildDependencies().empty());
}

TEST_F(Jobs, ThatWaitForADeviceLetOthersGoFirst) {
    struct Tag : SyncTag {
        Status getStatus() override { return isDone ? DONE : PENDING; }
        // Answers at once without looking at the flag. A scheduler that chose to wait for the tag
        // while the other job was still to be run would therefore give wf and fail the test.
        Status wait() override { return DONE; }
        std::atomic<bool> isDone = false;
    };
    const ref_ptr<Tag> tag = new Tag;
    Job waiting = tracedJob("w", 1000);
    Job finishing(
        [&] {
            note("f");
            tag->isDone = true;
        },
        1000);
    waiting.setSyncTag(tag);
    const ref_ptr<Task> task = new Task("task");
    task->addJob(&waiting);
    task->addJob(&finishing);
    for (const int numThreads : {ALONE, 1, 2}) {
        useThreads(numThreads);
        tag->isDone = false;
        EXPECT_EQ(traceOf(task), "fw");
    }
}

using JobPools = Jobs;

TEST_F(JobPools, HandOutPinnedJobsAndThenTheNewestUpToTheBudget) {
    const ref_ptr<JobPool> pool = new JobPool;
    Job first({}, 100), second({}, 100), third({}, 400), huge({}, 1000), pinned({}, 1000);
    pinned.setTargetThread(Thread::getMainThread());
    const auto take = [&](std::size_t budget) {
        std::deque<Job*> taken;
        pool->getJobs(taken, budget);
        return taken;
    };

    // A null job is ignored and does not count as content.
    pool->addJob(nullptr);
    EXPECT_TRUE(pool->isFlushed());
    Job* const jobs[] = {&first, &pinned, &second, &third};
    pool->addJobs(jobs, 4);
    EXPECT_FALSE(pool->isFlushed());
    // The pinned job is kept apart and not counted, and its thread gets it even for a budget of 0.
    EXPECT_EQ(pool->getNumJobs(), 3u);
    EXPECT_THAT(take(0), ElementsAre(&pinned));

    std::deque<Job*> taken = take(500);
    // The newest come first: 400 and 100 use up the budget of 500, and the oldest job stays
    // behind.
    EXPECT_THAT(taken, ElementsAre(&third, &second));
    taken.push_front(&pinned);
    // Two jobs are moved from the back of the queue, second and then third, so the pinned one at
    // the front remains and third is the newest again.
    pool->addJobs(taken, 2);
    EXPECT_THAT(taken, ElementsAre(&pinned));
    pool->addJob(&huge);
    // A job that costs more than the budget is still handed out, but alone; otherwise it could
    // never run.
    EXPECT_THAT(take(500), ElementsAre(&huge));
    EXPECT_THAT(take(1), ElementsAre(&third));

    pool->forceFlush();
    EXPECT_TRUE(pool->isFlushed());
    EXPECT_THAT(take(500), ElementsAre());
}

TEST_F(JobPools, CanBeDrivenByHand) {
    const ref_ptr<JobPool> pool = new JobPool;
    const ref_ptr<Task> a = traced("a"), b = traced("b");
    Thread* thread = Thread::getCurrentThread();
    EXPECT_TRUE(pool->addTask(a));
    EXPECT_FALSE(pool->addTask(b));
    EXPECT_EQ(thread->getActivePool(), pool);
    EXPECT_EQ(pool->getNumWorkers(), 1u);

    std::deque<Job*> queue;
    // Plays the part of a worker: take a job, run it, and give the children that it made ready
    // back to the pool.
    for (pool->getJobs(queue, 1); !queue.empty(); pool->getJobs(queue, 1)) {
        Job* job = queue.front();
        queue.pop_front();
        job->execute(queue);
        pool->addJobs(queue, queue.size());
    }
    EXPECT_FALSE(thread->isActive());
    thread->doWork(true);
    thread->doWork(true);
    EXPECT_THAT(takeTrace(), testing::AnyOf("ab", "ba"));
    EXPECT_TRUE(pool->isFlushed());
    EXPECT_EQ(pool->getNumWorkers(), 0u);
    EXPECT_DEATH(thread->deactivate(a), "Unable to find task '@a' in frame stack of thread 0");
}

TEST_F(JobPools, ThatAreFlushedEndTheExecutionsThatLoseAJob) {
    bool mustFlush = true;
    // Drops whatever waits in the shared pool, here the second job. The task must then report that
    // it was not completed instead of waiting for a job that will not come.
    Job flushing([&] { mustFlush ? JobPool::instance()->forceFlush() : void(); }, 1000);
    Job lost = tracedJob("l", 1000);
    const ref_ptr<Task> task = new Task("task");
    task->addJob(&flushing);
    task->addJob(&lost);
    EXPECT_THAT(failureOf([&] { task->execute(); }), testing::StartsWith("@task: Not completed"));
    mustFlush = false;
    // The same task must work again after the failure.
    EXPECT_EQ(traceOf(task), "l");
}

TEST_F(JobPools, WakeASleeperForEachLooseJobAndLogItsFailure) {
    useThreads(3);
    test::LogCapture log(Notify::NOTIFY_ERROR);
    for (Thread* target : {static_cast<Thread*>(nullptr), Thread::getThread(1), Thread::getThread(2)}) {
        Job job([] { throw std::runtime_error("oops"); }, 1);
        job.setTargetThread(target);
        WaitJob waiter(&job);
        // Gives the workers time to fall asleep, so that adding the job has to wake the right one.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        JobPool::instance()->addJob(&job);
        waiter.wait();
        EXPECT_TRUE(!target || job.getAssignedThread() == target);

        // Once each worker has run another job, none is still busy with these two.
        ref_ptr(new ThreadTask([] {}, 3))->execute();
        EXPECT_EQ(log.take(), "A job that nobody waits for has failed: oops\n");
    }
}

} // namespace
} // namespace vyr
