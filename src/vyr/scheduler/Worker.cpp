/*
 * Runs jobs on behalf of one thread and carries out the executions of tasks that it starts.
 * execute() claims the task, opens a frame and runs jobs until that is complete; enqueued tasks
 * are finished later in the same way. With a pool, this passes through work(), which draws jobs
 * into m_localJobs, runs them, and spreads the jobs they make ready between itself and the pool,
 * while an Errand tells it when to stop, when to sleep and what to take. Other threads cannot see
 * local jobs, so they are handed back before the worker turns to something else.
 */
#include "vyr/scheduler/Worker.h"

#include <vyr/Logger.h>
#include <vyr/task/Task.h>

#include "vyr/scheduler/Doorbell.h"
#include "vyr/scheduler/JobRunner.h"
#include "vyr/scheduler/TaskWait.h"

namespace vyr {

namespace {

/// A thread keeps ready jobs to itself until their costs add up to this.
constexpr std::size_t COST_BUDGET = 500;

void logUnheardFailure(const std::exception_ptr& failure) {
    VyrString text = "unknown exception";
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& exception) {
        text = exception.what();
    } catch (...) {
    }
    Logger::instance()->getNotify()->errorWithoutThrow("A job that nobody waits for has failed: " + text + '\n');
}

} // namespace

struct Worker::Errand {
    enum Kind {
        SERVE,  ///< Run whatever there is, until the thread is stopped or is to leave the pool.
        HELP,   ///< The same, for as long as the thread is active.
        FINISH, ///< Complete the frame.
        GLANCE, ///< Run what the filter admits now, and wait for nothing.
    };

    // SERVE and GLANCE are never over by themselves; fetch() ends them once it has found nothing
    // and isWorthWaitingFor() says no.
    [[nodiscard]] bool isOver(const Worker& worker) const {
        return kind == FINISH ? frame->isComplete() : kind == HELP && worker.isNewestFrameComplete();
    }

    // A serving worker waits on while it is neither stopped nor moved to another pool; in a pool
    // other than the process-wide one it also leaves when the tasks run out.
    [[nodiscard]] bool isWorthWaitingFor(Worker& worker, const JobPool& pool) const {
        if (kind == SERVE)
            return !worker.isStopped() && worker.m_poolAddress.load(std::memory_order_relaxed) == &pool &&
                   (&pool == JobPool::instance() || pool.hasActiveTasks());
        return kind == FINISH || (kind == HELP && worker.getActivePool() == &pool);
    }

    // Asked anew for each fetch, because the frame's filter opens up once only "Post" is left.
    // When FINISH starts outside of a job, its filter has no task and admits everything from the
    // start.
    [[nodiscard]] JobFilter currentFilter() const { return kind == FINISH && filter.task ? frame->filter() : filter; }

    Kind kind;
    const TaskFrame* frame = nullptr;
    JobFilter filter = {};
};

Worker::Worker(Thread& thread) : m_thread(thread) {
    for (auto frame = m_frames.rbegin(); frame != m_frames.rend(); ++frame) {
        frame->thread = &thread;
        m_freeFrames.push_back(&*frame);
    }
    m_openFrames.reserve(MAX_NUM_FRAMES);
    m_localJobs.reserve(USUAL_NUM_JOBS);
    m_readyJobs.reserve(USUAL_NUM_JOBS);
    m_pinnedJobs.reserve(USUAL_NUM_JOBS);
}

Worker::~Worker() {
    switchPool(nullptr, false);
}

// A stopped worker no longer counts as a target, so distribute() treats its jobs like unpinned
// ones.
Worker* Worker::pinnedTo(const Job& job) {
    const Thread* thread = job.getTargetThread();
    return thread && !thread->m_worker->isStopped() ? thread->m_worker.get() : nullptr;
}

// Several client threads may act as thread 0, so they take turns with its worker. The mutex is
// recursive because a job that runs during a turn may execute another task. A real worker has no
// rival and gets an empty lock.
std::unique_lock<std::recursive_mutex> Worker::takeTurn() {
    return m_thread.getId() == 0 ? std::unique_lock(m_turn) : std::unique_lock<std::recursive_mutex>();
}

// It comes back to the process-wide pool whenever another has run out of tasks.
void Worker::serve() {
    do {
        work(*getPool(), {Errand::SERVE});
        activate(JobPool::instance());
    } while (!isStopped());
    switchPool(nullptr, false);
}

void Worker::stop() {
    m_isStopped.store(true, std::memory_order_relaxed);
    Doorbell::of(m_thread.getId()).ring();
}

TaskTimings Worker::execute(Task& task, Mode mode) {
    const auto turn = takeTurn();
    TaskFrame* frame = openFrame(task, mode == Mode::SINGLE_THREAD ? nullptr : JobPool::instance(), mode);
    if (!frame)
        return {};
    if (frame->pool) {
        handBackLocalJobs(*frame->pool);
        activate(frame->pool);
        frame->pool->taskStarted(*frame);
    }
    finish(*frame);
    // The frame is already back on the free list, but nothing has reopened it, since the turn is
    // still held.
    return frame->timings();
}

TaskFrame* Worker::openFrame(Task& task, JobPool* pool, Mode mode) {
    const JobRunner* caller = JobRunner::current();
    const TaskFrame* parent = caller ? caller->enclosingFrame() : nullptr;
    const int depth = parent ? parent->depth + 1 : 1;

    if (caller && caller->isInside(task)) {
        VYR_ERROR() << task.getPath() << ": A task can not execute itself";
        return nullptr;
    }
    if (!claim(task, pool, depth))
        return nullptr;

    // Only now, since the jobs that ran during a wait for the task may have enqueued others.
    if (m_freeFrames.empty() || depth > static_cast<int>(MAX_NUM_FRAMES)) {
        // Gives up the claim, or the task would count as running for good.
        task.m_use.store(Task::Use::NONE, std::memory_order_release);
        VYR_ERROR() << task.getPath() << ": More than " << MAX_NUM_FRAMES << " nested executions";
        return nullptr;
    }

    TaskFrame* frame = m_freeFrames.back();
    m_freeFrames.pop_back();
    m_openFrames.push_back(frame);
    // An enqueued task has no job waiting for it, so its frame gets no caller and starts again at
    // depth 1.
    frame->open(task, pool, mode == Mode::ENQUEUED ? nullptr : caller, mode == Mode::EXECUTED);
    task.m_dispatchThread = &m_thread;
    m_newestFrame.store(frame, std::memory_order_release);
    return frame;
}

bool Worker::claim(Task& task, JobPool* pool, int depth) {
    Task::Use use = Task::Use::NONE;
    const auto tryClaim = [&] {
        // A failed exchange overwrites this with the actual use, from which the wait below chooses
        // its filter: EXECUTED narrows it to this task, anything else admits all jobs.
        use = Task::Use::NONE;
        return task.m_use.compare_exchange_strong(use, Task::Use::EXECUTED, std::memory_order_acquire);
    };
    if (tryClaim())
        return true;

    // Lives until the claim succeeds, and meanwhile lets admitsPinned() pass the pinned jobs of
    // the earlier run on every thread.
    const TaskWait wait(task);
    if (!pool || wait.isInVain()) {
        VYR_ERROR() << task.getPath() << ": Is running already, and can not finish while this thread waits for it";
        return false;
    }

    // The earlier run may need this very thread, so it is helped along: in its own pool, if this thread enqueued it.
    for (const TaskFrame* frame : m_openFrames) {
        if (frame->task == &task && frame->pool && !frame->isComplete())
            pool = frame->pool;
    }
    handBackLocalJobs(*pool);
    spinUntil([&] {
        work(*pool, {Errand::GLANCE, nullptr, {use == Task::Use::EXECUTED ? &task : nullptr, depth}});
        return tryClaim();
    });
    return true;
}

void Worker::finishEnqueuedTask() {
    // Finds the newest execution that this client thread enqueued. One that was executed directly
    // has a pinned "Post" and belongs to the execute() call that waits for it.
    const auto frame = std::find_if(m_openFrames.rbegin(), m_openFrames.rend(), [](const TaskFrame* open) {
        return open->pool && !open->isPostPinned && open->starter == std::this_thread::get_id();
    });
    if (frame == m_openFrames.rend())
        return leaveIfIdle();
    TaskFrame& enqueued = **frame;
    handBackLocalJobs(*enqueued.pool);
    finish(enqueued);
}

void Worker::finish(TaskFrame& frame) {
    if (frame.pool)
        work(*frame.pool,
             {Errand::FINISH, &frame, JobRunner::current() ? JobFilter{frame.task, frame.depth} : JobFilter()});
    else
        runAlone(frame);

    // The worker is put in order before the failure is thrown, as nothing after that runs.
    m_openFrames.erase(std::find(m_openFrames.begin(), m_openFrames.end(), &frame));
    m_freeFrames.push_back(&frame);
    m_newestFrame.store(m_openFrames.empty() ? nullptr : m_openFrames.back(), std::memory_order_release);
    leaveIfIdle();

    if (const std::exception_ptr failure = frame.takeFailure())
        std::rethrow_exception(failure);
}

void Worker::runAlone(TaskFrame& frame) {
    JobQueue& queue = frame.singleThreadQueue;
    frame.addJobs(1);
    JobRunner runner;
    for (queue.push(frame.task->getPreJob()); !queue.empty();) {
        Job* job = queue.pop();
        if (job->isPending())
            queue.push(job);
        else
            (void)runner.run(*job, &frame, [&queue](Job* child) { queue.push(child); });
    }

    // Should "Post" depend on something outside the graph, there is nobody to wait for.
    frame.finishPost();
}

void Worker::workWhileActive() {
    if (const ref_ptr<JobPool> pool = getPool())
        work(*pool, {Errand::HELP});
    leaveIfIdle();
}

void Worker::fetchWhileActive(JobPool& pool, JobQueue& result, std::size_t budget, bool mayWait) {
    // Waiting is allowed only without local jobs, which would otherwise lie idle while the thread
    // sleeps.
    if (!isNewestFrameComplete())
        fetch(pool, {mayWait && m_localJobs.empty() ? Errand::HELP : Errand::GLANCE}, result, budget);
}

void Worker::work(JobPool& pool, const Errand& errand) {
    JobRunner runner;
    while (!m_localJobs.empty() || fetch(pool, errand, m_localJobs, COST_BUDGET)) {
        const Timer timer(true);
        runLocalJobs(pool, runner);
        const std::uint64_t ticks = Timer::getCurrentTick() - timer.getStartTick();
        // Of 1000 ticks with 900 spent in callbacks, 100 are overhead. The minimum keeps the
        // unsigned difference from wrapping around if the two measurements disagree.
        overheadTicks.fetch_add(ticks - std::min(ticks, runner.takeCallbackTicks()), std::memory_order_relaxed);

        runner.settle();
        if (errand.isOver(*this))
            break;

        // What is left waits for a device, which should not keep other work waiting too.
        if (!m_localJobs.empty() && m_localJobs.front()->isPending()) {
            if (isStopped())
                break;
            std::this_thread::yield();
            pool.take(m_thread, m_localJobs, COST_BUDGET, errand.currentFilter());
        }
    }
    handBackLocalJobs(pool);
}

/// False when the errand gives no reason to go on.
bool Worker::fetch(JobPool& pool, const Errand& errand, JobQueue& result, std::size_t budget) {
    while (true) {
        // The reset comes before the checks, so that a ring during them is not wiped out before
        // the thread sleeps. The revision serves the same end for changes in the pool.
        Doorbell::of(m_thread.getId()).reset();
        if (errand.isOver(*this))
            return false;
        const JobPool::Revision revision = pool.take(m_thread, result, budget, errand.currentFilter());
        if (!result.empty())
            return true;
        // With a budget of 0, jobs in the pool end the call rather than let it sleep.
        if (!errand.isWorthWaitingFor(*this, pool) || (budget == 0 && pool.getNumJobs() > 0))
            return false;
        pool.waitForChange(m_thread, revision, errand.kind == Errand::SERVE && &pool == JobPool::instance());
    }
}

/// Returns when none is left that can run now, and before it turns to the jobs of another frame.
void Worker::runLocalJobs(JobPool& pool, JobRunner& runner) {
    const TaskFrame* frame = m_localJobs.front()->m_frame;
    // With three jobs that are all pending, three are put back, numPutOff reaches 3 and the loop
    // ends. A job that runs resets the count, since a pending one may be ready by then.
    for (std::size_t numPutOff = 0; numPutOff < m_localJobs.size() && m_localJobs.front()->m_frame == frame;) {
        Job* job = m_localJobs.pop();
        if (job->isPending()) {
            m_localJobs.push(job);
            ++numPutOff;
            continue;
        }

        numPutOff = 0;
        job->m_assignedThread = &m_thread;
        if (const auto failure = runner.run(*job, job->m_frame, [this](Job* child) { m_readyJobs.push_back(child); }))
            logUnheardFailure(failure);
        distribute(m_readyJobs, pool);
        m_readyJobs.clear(Container::KEEP_BUFFER);
    }
}

// A job that is pinned elsewhere leaves at once, as the jobs that stay here may take long or even wait for it.
void Worker::distribute(std::span<Job*> jobs, JobPool& pool) {
    std::size_t numLeaving = 0;
    bool isFull = false;
    for (Job* job : jobs) {
        const Worker* target = pinnedTo(*job);
        if (!target || target == this) {
            // With 450 in the queue, a job of cost 40 still stays, but a next one of cost 30 would
            // make 520 and leaves, as do those after it in this call, however cheap. An empty
            // queue takes a job of any cost.
            isFull = isFull || (!m_localJobs.empty() && m_localJobs.cost() + job->getCostEstimate() > COST_BUDGET);
            if (!isFull) {
                m_localJobs.push(job);
                continue;
            }
        }
        jobs[numLeaving++] = job;
    }
    if (numLeaving > 0)
        pool.enqueue(jobs.first(numLeaving));
}

void Worker::handBackLocalJobs(JobPool& pool) {
    if (m_localJobs.empty())
        return;
    while (!m_localJobs.empty())
        m_readyJobs.push_back(m_localJobs.pop());
    pool.enqueue(m_readyJobs);
    m_readyJobs.clear(Container::KEEP_BUFFER);
}

void Worker::addPinnedJob(Job* job) {
    const int id = m_thread.getId();
    {
        const std::lock_guard guard(m_lock);
        m_pinnedJobs.push_back(job);
        m_hasPinnedJobs.store(true, std::memory_order_relaxed);
    }
    Doorbell::of(id).ring();
}

void Worker::takePinnedJobs(JobQueue& result, const JobFilter& filter) {
    // Spares the lock when there is nothing to take. A job added just now is not lost, as its ring
    // follows the flag and brings the thread back.
    if (!m_hasPinnedJobs.load(std::memory_order_relaxed))
        return;

    const std::lock_guard guard(m_lock);
    // Compacts in place, which keeps the order of the jobs that stay.
    Job** end = m_pinnedJobs.begin();
    for (Job* job : m_pinnedJobs) {
        if (filter.admitsPinned(job->m_frame))
            result.push(job);
        else
            *end++ = job;
    }
    m_pinnedJobs.erase(end, m_pinnedJobs.end());
    m_hasPinnedJobs.store(!m_pinnedJobs.empty(), std::memory_order_relaxed);
}

void Worker::activate(JobPool* pool) {
    if (pool && m_poolAddress.load(std::memory_order_relaxed) != pool)
        switchPool(pool, true);
}

// A pool with active tasks is left only when onlyIfIdle is false. The local reference keeps the
// previous pool alive until the worker has unregistered, which happens outside the lock.
void Worker::switchPool(JobPool* pool, bool onlyIfIdle) {
    ref_ptr<JobPool> previous;
    {
        const std::lock_guard guard(m_lock);
        if (onlyIfIdle && m_pool && m_pool->hasActiveTasks())
            return;
        previous = std::exchange(m_pool, pool);
        m_poolAddress.store(pool, std::memory_order_relaxed);
    }
    if (previous)
        previous->unregisterWorker(&m_thread);
    if (pool) {
        pool->registerWorker(&m_thread);
        Doorbell::of(m_thread.getId()).ring();
    }
}

/// Thread 0 works only while the client has it do so.
void Worker::leaveIfIdle() {
    if (m_thread.getId() == 0 && m_openFrames.empty() && !JobRunner::current())
        switchPool(nullptr, false);
}

void Worker::deactivate(const Task& task) {
    for (auto frame = m_openFrames.rbegin(); frame != m_openFrames.rend(); ++frame) {
        if ((*frame)->task == &task)
            return (*frame)->finishPost();
    }
    VYR_ABORT("Unable to find task '%s' in frame stack of thread %d", task.getPath().c_str(), m_thread.getId());
}

ref_ptr<JobPool> Worker::getPool() {
    const std::lock_guard guard(m_lock);
    return m_pool;
}

ref_ptr<JobPool> Worker::getActivePool() {
    const ref_ptr<JobPool> pool = getPool();
    return pool && !pool->isFlushed() ? pool : nullptr;
}

bool Worker::isNewestFrameComplete() const {
    const TaskFrame* frame = m_newestFrame.load(std::memory_order_acquire);
    // Without a frame the answer is false, so a HELP errand goes on until the pool is no longer
    // active.
    return frame && frame->isComplete();
}

} // namespace vyr
