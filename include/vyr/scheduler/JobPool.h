#pragma once

#include <vyr/SpinLock.h>
#include <vyr/scheduler/Job.h>

#include <mutex>
#include <span>

namespace vyr {

class JobQueue;
struct JobFilter;

/// Where the threads that run a graph meet: it holds the ready jobs that any of them may take.
///
/// Task::execute() is the usual way in. Every operation is safe on any thread. Hold a pool of your own in a ref_ptr.
class VYR_EXPORT JobPool : public Referenced {
public:
    /// The one that executes tasks.
    static JobPool* instance();

    JobPool();

    /// A copy has the same queued jobs, but neither tasks nor threads.
    JobPool(const JobPool& other);
    JobPool& operator=(const JobPool&) = delete;

    /// Starts a task, which the calling thread must see to its end with Thread::doWork(true). True when the pool was
    /// idle, in which case the threads are activated.
    bool addTask(Task* task);

    /// Queues a job that is ready, and wakes a thread for it. Null is ignored.
    ///
    /// A job that is queued by another belongs to the same execution, which waits for it and gets its exception. That
    /// of any other job is logged.
    void addJob(Job* job);
    void addJobs(Job* const* jobs, std::size_t count);

    /// Moves that many jobs here from the back of the queue, the last one first.
    void addJobs(std::deque<Job*>& queue, std::size_t count);

    /// Appends the jobs that are pinned to the calling thread, and then the newest of the others until their costs have
    /// reached the budget. If there is nothing to take, an active thread waits.
    void getJobs(std::deque<Job*>& result, std::size_t budget);

    /// Empties the queue without calling its jobs. An execution that loses one in this way ends with an exception.
    void forceFlush();

    /// Whether no work is expected: nothing has been queued since the last task was completed.
    [[nodiscard]] bool isFlushed() const { return m_isFlushed.load(std::memory_order_acquire); }

    /// Pinned jobs do not count.
    [[nodiscard]] std::size_t getNumJobs() const { return m_numJobs.load(std::memory_order_relaxed); }

    // These count the threads that work for this pool.
    void registerWorker(Thread* /*thread*/) { m_numWorkers.fetch_add(1, std::memory_order_relaxed); }
    void unregisterWorker(Thread* /*thread*/) { m_numWorkers.fetch_sub(1, std::memory_order_relaxed); }
    [[nodiscard]] unsigned getNumWorkers() const { return m_numWorkers.load(std::memory_order_relaxed); }

protected:
    ~JobPool() override = default;

private:
    friend class Thread;
    friend class Worker;
    friend struct TaskFrame;

    static constexpr std::size_t CACHE_LINE = 64;

    using Revision = std::uint64_t;
    using ThreadIds = VectorPOD<std::uint16_t>;

    bool taskStarted(TaskFrame& frame);
    void taskCompleted();
    void shutdown();
    [[nodiscard]] bool hasActiveTasks() const { return m_numActiveTasks.load(std::memory_order_relaxed) > 0; }

    /// Takes jobs that have been counted towards their executions, the last one first.
    void enqueue(std::span<Job*> jobs);
    void announce(std::unique_lock<SpinLock> lock, std::size_t numJobs);

    /// Never waits. The revision is from before it looked.
    Revision take(Thread& thread, JobQueue& result, std::size_t budget, const JobFilter& filter);

    /// Returns when something has happened since that revision, or the thread has been woken, or for no reason.
    void waitForChange(Thread& thread, Revision seen, bool takesAnyJob);

    std::atomic<unsigned> m_numWorkers = 0;

    // Idle threads watch these, so they lie apart from what the lock's holder works on. They change under the lock.
    alignas(CACHE_LINE) std::atomic<Revision> m_revision = 0;
    std::atomic<std::size_t> m_numJobs = 0;
    std::atomic<std::size_t> m_numActiveTasks = 0;
    std::atomic<bool> m_isFlushed = true;

    alignas(CACHE_LINE) mutable SpinLock m_lock;
    VectorPOD<Job*> m_jobs;      ///< Taken from the back.
    ThreadIds m_sleepingWorkers; ///< They take any job, so one is woken for each.
    ThreadIds m_sleepingCallers; ///< They wait for something in particular, so all are woken for anything.
};

} // namespace vyr
