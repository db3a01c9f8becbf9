#pragma once

#include <vyr/Callback.h>
#include <vyr/Timer.h>
#include <vyr/Vector.h>
#include <vyr/ref_ptr.h>
#include <vyr/scheduler/SyncTag.h>

#include <atomic>
#include <deque>

namespace vyr {

class Task;
class Thread;
struct TaskFrame;

/// The unit of work that the scheduler runs: a callback, and the jobs that wait for it.
///
/// Jobs form a graph that is built once and run again and again. Each counts its parents as they finish, and the last
/// one to finish makes it ready and resets the count. When a callback throws, the jobs that depend on it are passed
/// over without being called, so the counts come out right for the next run.
///
/// Tasks and kernels hold their jobs as members. A job does not own the jobs that it is linked to. Change a graph only
/// while none of it is queued or running, except that a job's own callback may change its children.
class VYR_EXPORT Job {
public:
    /// The cost of a job of which nothing is known. A thread takes jobs until their costs add up to 500.
    static constexpr unsigned DEFAULT_COST = 100;

    Job();
    Job(const Callback& callback, unsigned cost);

    /// A copy has the same children, though they do not count it as a parent.
    Job(const Job& other);
    Job& operator=(const Job& other);
    ~Job();

    /// Makes it a job without parents or children again.
    void init(const Callback& callback, unsigned cost);

    /// It may be empty.
    void setCallback(const Callback& callback);
    [[nodiscard]] const Callback& getCallback() const { return m_callback; }

    /// Calls execute(), for an event to start the job with.
    [[nodiscard]] const Callback& getSelfCallback() const { return m_selfCallback; }

    /// The text is not copied.
    void setName(const char* name) { m_name = name; }
    [[nodiscard]] const char* getName() const { return m_name; }

    void setTask(Task* task) { m_task = task; }
    [[nodiscard]] Task* getTask() const { return m_task; }

    /// Only that thread runs the job, for as long as it is one of the library's threads. Null stands for any.
    void setTargetThread(Thread* thread);
    [[nodiscard]] Thread* getTargetThread() const;

    /// The thread that last took it from a pool. The pointer holds until the number of threads is lowered.
    [[nodiscard]] Thread* getAssignedThread() const { return m_assignedThread; }

    /// The job is put off for as long as the tag is pending.
    void setSyncTag(SyncTag* tag) { m_syncTag = tag; }
    [[nodiscard]] SyncTag* getSyncTag() const { return m_syncTag; }

    void setCostEstimate(unsigned cost) { m_cost = cost; }
    [[nodiscard]] unsigned getCostEstimate() const { return m_cost; }

    /// Free for the client to use.
    void setTag(unsigned tag) { m_tag = tag; }
    [[nodiscard]] unsigned getTag() const { return m_tag; }

    /// How long the callback took last time, in milliseconds.
    [[nodiscard]] double getExecutionTime() const { return m_timer.getTime(); }

    /// Makes this job run after the other. Linked twice, it counts twice.
    void addDependency(Job* parent);

    /// Undoes one addDependency(), if there was one.
    void removeDependency(Job* parent);
    [[nodiscard]] bool hasDependency(const Job* parent) const;

    // These change the number of parents alone, and not the parents' lists.
    void setNumDependencies(int count) { m_numDependencies = static_cast<unsigned>(count); }
    void incrementNumDependencies(unsigned count = 1) { m_numDependencies += count; }
    void decrementNumDependencies(unsigned count = 1) { m_numDependencies -= count; }
    void removeAllDependencies() { m_numDependencies = 0; }
    [[nodiscard]] unsigned getNumDependencies() const { return m_numDependencies; }

    [[nodiscard]] const VectorPOD<Job*>& getChildDependencies() const { return m_children; }

    /// The children go on counting it as a parent.
    void clearChildDependencies() { m_children.clear(Container::ADAPTIVE_SHRINK); }

    /// Counts one parent as finished. True for the last one, which also resets the count. Safe on any thread.
    [[nodiscard]] bool resolve();

    /// Runs the job and all that it makes ready on the calling thread, depth first. The first exception is thrown on
    /// when they are through. The job of a subtask runs without the rest of its group, which it leaves as it was.
    void execute();

    /// Runs the job, and appends the children that it makes ready. Should it throw, they are appended all the same, and
    /// are passed over when they are executed.
    void execute(std::deque<Job*>& queue);

protected:
    using Routine = void (*)(Job&);

    /// Has the callback call the routine with this job, and a copy's callback with the copy.
    void setRoutine(Routine routine);
    void copyRoutine(const Job& other);

    /// Called after the callback has thrown, and in its stead when the job is passed over.
    void setCleanUp(Routine cleanUp) { m_cleanUp = cleanUp; }

private:
    friend class JobGroup;
    friend class JobPool;
    friend class JobRunner;
    friend class LoopTask;
    friend class Task;
    friend class Worker;
    friend struct TaskFrame;

    /// Why a job is passed over in this run.
    enum Mark : std::uint8_t {
        CANCELLED = 1, ///< Something before it has thrown. It is handed on to every child.
        SKIPPED = 2,   ///< Its task is switched off. It is handed on as far as the end of that task.
    };

    void mark(Mark reason) { m_marks.fetch_or(reason, std::memory_order_relaxed); }
    void callTimed();

    /// Whether it must wait for its sync tag.
    [[nodiscard]] bool isPending() const;

    // What a run reads and writes comes first.
    std::atomic<unsigned> m_numResolved = 0;
    unsigned m_numDependencies = 0;
    unsigned m_cost = 0;
    std::atomic<std::uint8_t> m_marks = 0;
    bool m_isOnLoan = false;              ///< It is ready, and in a queue of the client's.
    TaskFrame* m_frame = nullptr;         ///< While it is ready: the execution that it counts towards, if any.
    TaskFrame* m_frameToFinish = nullptr; ///< In the "Post" job of a task that is being executed.
    Task* m_task = nullptr;
    ref_ptr<Thread> m_targetThread;
    ref_ptr<SyncTag> m_syncTag;
    Thread* m_assignedThread = nullptr;
    VectorPOD<Job*> m_children;
    Callback m_callback;
    Timer m_timer;

    Routine m_routine = nullptr;
    Routine m_cleanUp = nullptr;
    const char* m_name = "";
    unsigned m_tag = 0;
    const Callback m_selfCallback = [this] { execute(); };
};

/// The base of the kinds of job whose work is an operation of their own.
class VYR_EXPORT SelfCallingJob : public Job {
protected:
    explicit SelfCallingJob(Routine routine) { initRoutine(routine, DEFAULT_COST); }
    SelfCallingJob(const SelfCallingJob& other) : Job(other) { copyRoutine(other); }
    ~SelfCallingJob() = default;

    SelfCallingJob& operator=(const SelfCallingJob& other) {
        Job::operator=(other);
        copyRoutine(other);
        return *this;
    }

    void initRoutine(Routine routine, unsigned cost) {
        init(Callback(), cost);
        setRoutine(routine);
    }
};

} // namespace vyr
