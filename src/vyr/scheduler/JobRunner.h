#pragma once

#include "vyr/scheduler/TaskFrame.h"

namespace vyr {

/// Runs jobs, one after the other, and keeps the count of their frames. Every loop over jobs has one on its stack.
///
/// It also stands for the job that it is running, so that a task which that job executes knows who its callers are.
class JobRunner {
public:
    JobRunner();
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;
    ~JobRunner();

    /// That of the job which the calling thread is in, or null.
    [[nodiscard]] static const JobRunner* current();

    /// Runs the job as a part of the frame, which may be null, and hands `onReady` each child that it makes ready.
    /// Those must not be shown to another thread before this returns.
    ///
    /// A frame keeps the exception of its job. Without one, the exception is returned. A child that `reaches` refuses
    /// is not counted.
    template <typename OnReady, typename Reaches = bool (*)(const Job&)>
    [[nodiscard]] std::exception_ptr run(
        Job& job, TaskFrame* frame, OnReady onReady, Reaches reaches = [](const Job&) { return true; }) {
        if (frame != m_frame)
            settle();
        m_frame = frame;
        m_task = job.m_task;

        std::exception_ptr failure;
        const std::uint8_t marks = call(job, failure);
        TaskFrame* const frameToFinish = job.m_frameToFinish;
        if (frameToFinish && (marks & Job::CANCELLED))
            reportCancellation(*frameToFinish);

        const Passage passage = marks != 0 ? passageAfter(job, marks) : Passage();

        // Once the last child has been counted, the job may be running again or be gone. The loop does not look back.
        std::size_t numReady = 0;
        for (Job* child : job.m_children) {
            if ((frame && !frame->reaches(*child)) || !reaches(*child))
                continue;
            if (marks != 0)
                child = passOn(passage, *child);
            if (child->resolve()) {
                child->m_frame = frame;
                onReady(child);
                ++numReady;
            }
        }

        count(numReady);
        if (frameToFinish)
            frameToFinish->finishPost();
        return failure;
    }

    /// Tells the frame of the jobs that have been finished. Until then, it cannot complete.
    void settle() {
        if (m_numFinished > 0)
            m_frame->finishJobs(std::exchange(m_numFinished, 0));
    }

    /// Whether a job that is run outside any execution, starting at a job of this task, counts for the child. One of a
    /// group around the task does not, as that group is not running.
    [[nodiscard]] static bool reachesOutside(const Task* started, const Job& child);

    /// The ticks spent in callbacks since the last call.
    [[nodiscard]] std::uint64_t takeCallbackTicks() { return std::exchange(m_callbackTicks, 0); }

    /// The execution that the job is a part of, or else that of the nearest job around it. May be null.
    [[nodiscard]] TaskFrame* enclosingFrame() const;

    /// Whether this job, or one that waits for it, belongs to the task or to an execution of it.
    [[nodiscard]] bool isInside(const Task& task) const;

    /// The same, or whether a job of the task lies below one of those on the stack of some thread.
    [[nodiscard]] bool holdsUp(const Task& task) const;

private:
    /// What becomes of the children of a job that has failed or been passed over.
    struct Passage {
        bool isCancelled = false;
        bool endsTask = false;
        bool bypassesSubtasks = false;
    };

    [[nodiscard]] bool belongsTo(const Task& task) const;
    std::uint8_t call(Job& job, std::exception_ptr& failure);
    [[nodiscard]] Passage passageAfter(const Job& job, std::uint8_t marks) const;
    [[nodiscard]] Job* passOn(const Passage& passage, Job& child) const;
    static void reportCancellation(TaskFrame& frame);

    /// The frame's counter is shared by all threads, so a finished job is first set off against the next new ones.
    void count(std::size_t numReady) {
        if (!m_frame)
            return;
        ++m_numFinished;
        if (numReady > m_numFinished)
            m_frame->addJobs(numReady - m_numFinished);
        m_numFinished -= std::min(numReady, m_numFinished);
    }

    const JobRunner* const m_outer;
    const Task* m_task = nullptr;
    TaskFrame* m_frame = nullptr;
    std::size_t m_numFinished = 0;
    std::uint64_t m_callbackTicks = 0;
};

} // namespace vyr
