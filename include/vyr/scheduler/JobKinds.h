#pragma once

#include <vyr/Block.h>
#include <vyr/IndexRange.h>
#include <vyr/scheduler/Job.h>

namespace vyr {

/// Calls the callbacks of several small jobs in turn, as one job. It does not own them, and their own links play no
/// part.
class VYR_EXPORT JobGroup : public SelfCallingJob {
public:
    JobGroup() : SelfCallingJob(&run) {}

    /// Empties the group, and sets its cost to 0.
    void init();

    /// Adds the job's cost to the group's.
    void addJob(Job* job);
    [[nodiscard]] const VectorPOD<Job*>& getSubJobs() const { return m_subJobs; }

    /// The group's work. Job::execute() also runs what depends on it.
    void execute();

private:
    static void run(Job& job) { static_cast<JobGroup&>(job).execute(); }

    VectorPOD<Job*> m_subJobs;
};

/// Works on one range of indices. A CpuKernel owns its range jobs, and uses them again in every run.
class VYR_EXPORT RangeJob : public SelfCallingJob {
public:
    using RangeCallback = Callback1<IndexRange>;

    RangeJob() : SelfCallingJob(&run) {}
    RangeJob(const RangeCallback& callback, const IndexRange& range, unsigned costPerElement);

    /// Also makes it a job without parents or children again.
    void init(const RangeCallback& callback, const IndexRange& range, unsigned costPerElement);

    [[nodiscard]] const IndexRange& getRange() const { return m_range; }

private:
    friend class CpuKernel;

    static void run(Job& job) { static_cast<RangeJob&>(job).dispatch(); }
    void dispatch() { m_rangeCallback(m_range); }

    /// init() for a job that holds its callback already, which it keeps.
    void reuse(const IndexRange& range, unsigned costPerElement);

    RangeCallback m_rangeCallback;
    IndexRange m_range;
};

/// Executes a whole task, which it does not own, as one job.
class VYR_EXPORT TaskJob : public SelfCallingJob {
public:
    TaskJob() : TaskJob(nullptr) {}
    explicit TaskJob(Task* task) : SelfCallingJob(&run), m_taskToRun(task) {}

    // These make it a job without parents or children again.
    void init() { initRoutine(&run, DEFAULT_COST); }
    void init(Task* task);

    /// The job's work; nothing without a task.
    void execute();

private:
    static void run(Job& job) { static_cast<TaskJob&>(job).execute(); }

    Task* m_taskToRun;
};

/// Lets a thread sleep until a job has run, or has been passed over.
///
/// It is a child of that job for as long as it lives, so make it and destroy it while the job is not running.
class VYR_EXPORT WaitJob : public SelfCallingJob {
public:
    explicit WaitJob(Job* job);
    WaitJob(const WaitJob&) = delete;
    WaitJob& operator=(const WaitJob&) = delete;
    ~WaitJob();

    /// Returns at once if the job has run since the last call.
    void wait();
    void release() { m_gate.release(); }

private:
    static void run(Job& job) { static_cast<WaitJob&>(job).release(); }

    Job* m_watchedJob;
    Block m_gate;
};

} // namespace vyr
