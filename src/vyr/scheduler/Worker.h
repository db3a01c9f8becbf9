#pragma once

#include <vyr/scheduler/JobPool.h>
#include <vyr/scheduler/Thread.h>

#include "vyr/scheduler/TaskFrame.h"

#include <array>
#include <mutex>

namespace vyr {

/// The part of a Thread that runs jobs: its queues, its stack of executions, and its loop.
///
/// Other threads call activate(), stop(), addPinnedJob() and the queries. The rest is for the thread itself.
class Worker {
public:
    static constexpr std::size_t MAX_NUM_FRAMES = 64;

    /// The queues have room for this many from the start.
    static constexpr std::size_t USUAL_NUM_JOBS = 1024;

    enum class Mode {
        EXECUTED,      ///< The caller waits for it at once, and runs its "Post" job.
        ENQUEUED,      ///< The caller waits for it later.
        SINGLE_THREAD, ///< The caller runs it all.
    };

    explicit Worker(Thread& thread);
    ~Worker();

    [[nodiscard]] static Worker& current() { return *Thread::getCurrentThread()->m_worker; }

    /// The only one that may run the job. Null when any may.
    [[nodiscard]] static Worker* pinnedTo(const Job& job);

    /// Keeps apart the client's threads, which all use the worker of thread 0.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> takeTurn();

    /// The life of a worker thread. After stop() it returns as soon as it finds no job.
    void serve();
    void stop();

    TaskTimings execute(Task& task, Mode mode);

    /// Waits for an earlier run of the task to end. Null, after an Error, when the task cannot be executed here.
    [[nodiscard]] TaskFrame* openFrame(Task& task, JobPool* pool, Mode mode);

    /// Works until the task that the calling thread has last added to a pool is complete, and throws its exception.
    void finishEnqueuedTask();

    void workWhileActive();

    /// Takes jobs for the client to run.
    void fetchWhileActive(JobPool& pool, JobQueue& result, std::size_t budget, bool mayWait);

    /// Keeps as many of these ready jobs as the budget allows, and gives the pool the rest.
    void distribute(std::span<Job*> jobs, JobPool& pool);

    void activate(JobPool* pool);
    void deactivate(const Task& task);
    [[nodiscard]] ref_ptr<JobPool> getActivePool();
    [[nodiscard]] bool isActive() { return getActivePool() && !isNewestFrameComplete(); }

    void addPinnedJob(Job* job);
    void takePinnedJobs(JobQueue& result, const JobFilter& filter);

    std::atomic<std::uint64_t> overheadTicks = 0;

private:
    /// What a thread is after while it works.
    struct Errand;

    void work(JobPool& pool, const Errand& errand);
    bool fetch(JobPool& pool, const Errand& errand, JobQueue& result, std::size_t budget);
    void runLocalJobs(JobPool& pool, JobRunner& runner);
    void handBackLocalJobs(JobPool& pool);
    void runAlone(TaskFrame& frame);
    void finish(TaskFrame& frame);

    [[nodiscard]] bool isStopped() const { return m_isStopped.load(std::memory_order_relaxed); }
    [[nodiscard]] bool claim(Task& task, JobPool* pool, int depth);
    [[nodiscard]] bool isNewestFrameComplete() const;
    [[nodiscard]] ref_ptr<JobPool> getPool();
    void switchPool(JobPool* pool, bool onlyIfIdle);
    void leaveIfIdle();

    Thread& m_thread;
    std::recursive_mutex m_turn;
    JobQueue m_localJobs;
    VectorPOD<Job*> m_readyJobs; ///< Those that the last job has made ready.
    std::array<TaskFrame, MAX_NUM_FRAMES> m_frames;
    VectorPOD<TaskFrame*> m_freeFrames;
    VectorPOD<TaskFrame*> m_openFrames; ///< Oldest first. Those that were enqueued can end in any order.
    std::atomic<const TaskFrame*> m_newestFrame = nullptr;

    // Other threads come here.
    alignas(64) SpinLock m_lock;
    VectorPOD<Job*> m_pinnedJobs;
    ref_ptr<JobPool> m_pool; ///< A worker stays with it while it is idle, too.
    std::atomic<const JobPool*> m_poolAddress = nullptr;
    std::atomic<bool> m_hasPinnedJobs = false;
    std::atomic<bool> m_isStopped = false;
};

} // namespace vyr
