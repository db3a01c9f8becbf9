#include "vyr/scheduler/JobRunner.h"

#include <vyr/task/Task.h>

#include <stdexcept>

namespace vyr {

namespace {

constinit thread_local const JobRunner* s_current = nullptr;

} // namespace

JobRunner::JobRunner() : m_outer(std::exchange(s_current, this)) {}

JobRunner::~JobRunner() {
    settle();
    s_current = m_outer;
}

const JobRunner* JobRunner::current() {
    return s_current;
}

/// Returns the job's marks, to which its callback may have added.
std::uint8_t JobRunner::call(Job& job, std::exception_ptr& failure) {
    if (job.m_marks.load(std::memory_order_relaxed) == 0 && job.m_callback) {
        try {
            job.callTimed();
        } catch (...) {
            job.mark(Job::CANCELLED);
            failure = std::current_exception();
        }
        m_callbackTicks += job.m_timer.getNumTicks();
        if (failure && m_frame)
            m_frame->fail(std::exchange(failure, nullptr));
    }

    if (job.m_marks.load(std::memory_order_relaxed) == 0)
        return 0;
    if (job.m_cleanUp)
        job.m_cleanUp(job);
    return job.m_marks.exchange(0, std::memory_order_relaxed);
}

void JobRunner::handOn(std::uint8_t marks, Job& child) const {
    if (marks & Job::CANCELLED)
        child.mark(Job::CANCELLED);
    else if (child.m_task == m_task)
        child.mark(Job::SKIPPED);
}

// For when the exception went to another execution, or there was none. An earlier one comes first.
void JobRunner::reportCancellation(TaskFrame& frame) {
    frame.fail(std::make_exception_ptr(
        std::runtime_error(frame.task->getPath() + ": Not completed, since a job that it depends on was not")));
}

TaskFrame* JobRunner::enclosingFrame() const {
    const JobRunner* runner = this;
    while (runner && !runner->m_frame)
        runner = runner->m_outer;
    return runner ? runner->m_frame : nullptr;
}

bool JobRunner::isInside(const Task& task) const {
    for (const JobRunner* runner = this; runner; runner = runner->m_frame ? runner->m_frame->caller : runner->m_outer) {
        if ((runner->m_task && runner->m_task->isPartOf(&task)) || (runner->m_frame && runner->m_frame->task == &task))
            return true;
    }
    return false;
}

} // namespace vyr
