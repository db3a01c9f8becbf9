/*
 * Shares ready jobs among threads. enqueue() sends pinned jobs to their worker and jobs of another
 * pool's execution to that pool, and puts the rest on a locked list, from whose end take() serves
 * the threads. Additions to the list and flushes go through announce(), which raises a revision
 * and wakes sleepers. A thread passes the revision it got from take() to waitForChange(), so that
 * nothing is missed between looking and sleeping. The pool becomes flushed when its last active
 * task completes.
 */
#include <vyr/scheduler/JobPool.h>

#include <vyr/Immortal.h>
#include <vyr/task/Task.h>

#include "vyr/scheduler/Doorbell.h"
#include "vyr/scheduler/JobRunner.h"
#include "vyr/scheduler/Worker.h"

#include <array>
#include <cmath>

namespace vyr {

namespace {

/// How long a thread without a job looks out for one before it sleeps.
constexpr double SPIN_MILLISECONDS = 0.05;

} // namespace

// Thread 0 lives as long as the process, and so does its pool.
JobPool* JobPool::instance() {
    static Immortal<ref_ptr<JobPool>> s_pool(new JobPool);
    return *s_pool;
}

JobPool::JobPool() {
    m_jobs.reserve(Worker::USUAL_NUM_JOBS);
    m_sleepingWorkers.reserve(VYR_MAX_NUM_THREADS);
    m_sleepingCallers.reserve(VYR_MAX_NUM_THREADS);
}

JobPool::JobPool(const JobPool& other) : JobPool() {
    const std::lock_guard guard(other.m_lock);
    m_jobs = other.m_jobs;
    m_numJobs.store(m_jobs.size(), std::memory_order_relaxed);
    m_isFlushed.store(other.isFlushed(), std::memory_order_relaxed);
}

bool JobPool::addTask(Task* task) {
    Worker& worker = Worker::current();
    const auto turn = worker.takeTurn();
    TaskFrame* frame = worker.openFrame(*task, this, Worker::Mode::ENQUEUED);
    return frame && taskStarted(*frame);
}

bool JobPool::taskStarted(TaskFrame& frame) {
    std::unique_lock lock(m_lock);
    // This compares the count before the increment, so only the task that ends an idle period
    // activates the threads.
    const bool wasIdle = m_numActiveTasks++ == 0;
    // The flag changes under the same lock as the count, so it cannot cross with taskCompleted()
    // setting it.
    m_isFlushed.store(false, std::memory_order_release);
    lock.unlock();

    for (std::size_t index = 0; Thread* thread = wasIdle ? Thread::getThread(index) : nullptr; ++index)
        thread->activate(this);

    Job* pre = frame.task->getPreJob();
    pre->m_frame = &frame;
    // The job is counted before it is handed out, since another thread may finish it at once and
    // the frame must not complete early.
    frame.addJobs(1);
    if (frame.isPostPinned)
        frame.thread->m_worker->distribute({&pre, 1}, *this);
    else
        enqueue({&pre, 1});
    return wasIdle;
}

void JobPool::taskCompleted() {
    std::unique_lock lock(m_lock);
    if (--m_numActiveTasks > 0)
        return;
    m_isFlushed.store(true, std::memory_order_release);
    announce(std::move(lock), 0);
}

void JobPool::shutdown() {
    std::unique_lock lock(m_lock);
    m_isFlushed.store(true, std::memory_order_release);
    announce(std::move(lock), 0);
}

void JobPool::addJob(Job* job) {
    addJobs(&job, 1);
}

void JobPool::addJobs(Job* const* jobs, std::size_t count) {
    // Jobs added from within a running job join its execution, which then waits for them as well.
    TaskFrame* frame = JobRunner::current() ? JobRunner::current()->enclosingFrame() : nullptr;
    for (Job* job : std::span(jobs, count)) {
        if (!job)
            continue;
        // A job on loan got its frame and was counted when it became ready. Counting it again
        // would keep the frame from ever completing.
        if (!std::exchange(job->m_isOnLoan, false)) {
            job->m_frame = frame;
            if (frame)
                frame->addJobs(1);
        }
        // A frame without a pool runs on a single thread and keeps its ready jobs in its own
        // queue.
        if (job->m_frame && !job->m_frame->pool)
            job->m_frame->singleThreadQueue.push(job);
        else
            enqueue({&job, 1});
    }
}

void JobPool::addJobs(std::deque<Job*>& queue, std::size_t count) {
    for (; count > 0 && !queue.empty(); --count) {
        addJob(queue.back());
        queue.pop_back();
    }
}

void JobPool::enqueue(std::span<Job*> jobs) {
    if (isFlushed())
        m_isFlushed.store(false, std::memory_order_release);

    // The shared jobs are moved to the front of the caller's span: A, P, B with P pinned becomes
    // A, B. The write index never passes the read index.
    std::size_t numShared = 0;
    for (Job* job : jobs) {
        if (Worker* target = Worker::pinnedTo(*job))
            target->addPinnedJob(job);
        else if (job->m_frame && job->m_frame->pool != this)
            job->m_frame->pool->enqueue({&job, 1});
        else
            jobs[numShared++] = job;
    }
    if (numShared == 0)
        return;

    std::unique_lock lock(m_lock);
    // take() starts at the end of the list, so the jobs go in backwards to come out in the given
    // order.
    for (std::size_t i = numShared; i-- > 0;)
        m_jobs.push_back(jobs[i]);
    m_numJobs.store(m_jobs.size(), std::memory_order_relaxed);
    announce(std::move(lock), numShared);
}

/// Tells the spinning threads of a change, lets go of the lock, and wakes the sleepers that it may concern.
void JobPool::announce(std::unique_lock<SpinLock> lock, std::size_t numJobs) {
    // The caller holds the lock, so no other thread writes here and a load and a store are enough.
    m_revision.store(m_revision.load(std::memory_order_relaxed) + 1, std::memory_order_release);

    std::array<std::uint16_t, VYR_MAX_NUM_THREADS> sleepers;
    std::size_t numSleepers = 0;
    // All sleeping callers are woken, as they are choosy about jobs and a given one may not suit
    // them. Of the workers, one per job is enough: 2 jobs with 1 caller and 5 workers asleep ring
    // 3 bells.
    for (; !m_sleepingCallers.empty(); m_sleepingCallers.pop_back())
        sleepers[numSleepers++] = m_sleepingCallers.back();
    for (; numJobs > 0 && !m_sleepingWorkers.empty(); --numJobs, m_sleepingWorkers.pop_back())
        sleepers[numSleepers++] = m_sleepingWorkers.back();
    lock.unlock();

    for (const std::uint16_t id : std::span(sleepers).first(numSleepers))
        Doorbell::of(id).ring();
}

void JobPool::getJobs(std::deque<Job*>& result, std::size_t budget) {
    Worker& worker = Worker::current();
    const auto turn = worker.takeTurn();
    JobQueue taken;
    worker.fetchWhileActive(*this, taken, budget, result.empty());
    while (!taken.empty()) {
        result.push_back(taken.pop());
        // The mark tells addJobs() and Job::execute() that the frame is already set and the job
        // counted.
        result.back()->m_isOnLoan = true;
    }
}

JobPool::Revision JobPool::take(Thread& thread, JobQueue& result, std::size_t budget, const JobFilter& filter) {
    // The revision is read before looking, so a job that arrives later makes waitForChange()
    // return at once. This also covers the unlocked look at the number of jobs below.
    const Revision revision = m_revision.load(std::memory_order_acquire);
    thread.m_worker->takePinnedJobs(result, filter);
    if (getNumJobs() == 0)
        return revision;

    const std::lock_guard guard(m_lock);
    std::size_t cost = 0;
    // The budget is checked before each job, so the last one may exceed it: costs of 6 and 7 are
    // both taken for a budget of 10. Going downwards keeps the remaining indices valid after an
    // erase.
    for (std::size_t i = m_jobs.size(); i-- > 0 && cost < budget;) {
        Job* job = m_jobs[i];
        if (!filter.admits(job->m_frame))
            continue;
        cost += job->getCostEstimate();
        result.push(job);
        m_jobs.erase(i);
    }
    m_numJobs.store(m_jobs.size(), std::memory_order_relaxed);
    return revision;
}

void JobPool::waitForChange(Thread& thread, Revision seen, bool takesAnyJob) {
    Doorbell& bell = Doorbell::of(thread.getId());
    const auto hasChanged = [&] { return m_revision.load(std::memory_order_relaxed) != seen || bell.hasRung(); };

    // Times are negative until the library has been initialized.
    const Timer timer(true);
    spinUntil([&] { return hasChanged() || std::abs(timer.getCurrentTime()) >= SPIN_MILLISECONDS; });
    if (hasChanged())
        return;

    const auto id = static_cast<std::uint16_t>(thread.getId());
    ThreadIds& sleepers = takesAnyJob ? m_sleepingWorkers : m_sleepingCallers;
    std::unique_lock lock(m_lock);
    // Revisions change under this lock. A change is therefore either seen here, or its
    // announcement comes later and finds the id in the list.
    if (hasChanged())
        return;
    sleepers.push_back(id);
    lock.unlock();

    bell.sleepUntilRung();

    lock.lock();
    // A bell can also be rung by something other than announce(), which leaves the id in the list.
    // If it was taken out already, nothing is removed.
    sleepers.erase(std::remove(sleepers.begin(), sleepers.end(), id), sleepers.end());
}

// The jobs of an execution are passed over by its own thread, so that it ends, and its graph is fit to run again.
void JobPool::forceFlush() {
    std::unique_lock lock(m_lock);
    for (Job* job : m_jobs) {
        // No execution waits for a job without a frame, so it is just dropped with the list.
        if (!job->m_frame)
            continue;
        // The mark makes the runner pass over the callback but still count the children, so the
        // execution can come to its end.
        job->mark(Job::CANCELLED);
        job->m_frame->thread->m_worker->addPinnedJob(job);
    }
    m_jobs.clear(Container::KEEP_BUFFER);
    m_numJobs.store(0, std::memory_order_relaxed);
    m_isFlushed.store(true, std::memory_order_release);
    announce(std::move(lock), 0);
}

} // namespace vyr
