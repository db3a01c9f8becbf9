#pragma once

#include <vyr/task/Task.h>

#include "vyr/scheduler/JobQueue.h"

#include <exception>
#include <thread>

namespace vyr {

class JobPool;
class JobRunner;

/// Says which jobs a thread may take while it waits for something.
///
/// A job that executes a task cannot return before that is complete. If its thread meanwhile took just any job, a
/// hundred proxies side by side would pile up on one stack, and the ones below could be what the one on top waits for.
struct JobFilter {
    /// Jobs that any thread may run are left to the others, unless they belong to the execution of this task or to one
    /// that is nested in it. Null admits them all.
    const Task* task = nullptr;

    /// Nobody else can run a pinned job, so those of other executions are taken too if they are nested at least this
    /// deep. The deepest execution therefore always gets on, and a stack is no higher than the nesting is deep. So are
    /// those of an execution that some thread is waiting to repeat.
    int depth = 0;

    [[nodiscard]] bool admits(const TaskFrame* frame) const;
    [[nodiscard]] bool admitsPinned(const TaskFrame* frame) const;
};

/// One execution of a task.
///
/// Every job that becomes ready counts towards the frame of the job that made it so. The execution is complete when the
/// task's "Post" job has run and no such job is left, so by then no thread touches the graph any more.
struct TaskFrame {
    /// Makes it the frame of a new execution, of which nothing is queued yet.
    void open(Task& executedTask, JobPool* jobPool, const JobRunner* callingJob, bool pinPost);

    void addJobs(std::size_t count) { m_numOpen.fetch_add(count, std::memory_order_relaxed); }

    /// The frame may be gone when these return.
    void finishJobs(std::size_t count);
    void finishPost();

    /// Keeps the first.
    void fail(std::exception_ptr exception);

    [[nodiscard]] bool isComplete() const { return m_isComplete.load(std::memory_order_acquire); }

    /// For its own thread, once it is complete.
    [[nodiscard]] std::exception_ptr takeFailure() { return std::exchange(m_failure, nullptr); }

    /// Of the task's run. For its own thread, once it is complete.
    [[nodiscard]] const TaskTimings& timings() const { return m_timings; }

    /// Whether any execution at all is under way.
    [[nodiscard]] static bool isAnyOpen();

    /// What its thread may take while it waits inside a job.
    [[nodiscard]] JobFilter filter() const;

    /// Whether finishing one of its jobs counts for this child. A subtask that is executed by itself must not bring its
    /// group, which is not running, any closer to its end.
    [[nodiscard]] bool reaches(const Job& child) const { return !m_outermostGroup || !leadsIntoGroup(child); }

    Thread* thread = nullptr;
    Task* task = nullptr;
    JobPool* pool = nullptr;           ///< Null in single-thread mode.
    const JobRunner* caller = nullptr; ///< The job that waits for it, if any.
    const TaskFrame* parent = nullptr; ///< The execution that this job belongs to, if any.
    int depth = 0;                     ///< 1 without a caller.
    bool isPostPinned = false;
    std::thread::id starter; ///< Tells apart the threads of the client.
    JobQueue singleThreadQueue;

private:
    static constexpr std::size_t POST_PENDING = std::size_t(1) << 62;

    [[nodiscard]] bool leadsIntoGroup(const Job& child) const;
    void afterChange(std::size_t numOpen, int owner);

    const Task* m_outermostGroup = nullptr;
    std::atomic<bool> m_isComplete = true;
    std::atomic<bool> m_hasFailed = false;
    std::exception_ptr m_failure;
    TaskTimings m_timings;

    /// The jobs that are ready or running, plus POST_PENDING.
    alignas(64) std::atomic<std::size_t> m_numOpen = 0;
};

} // namespace vyr
