#include "vyr/scheduler/JobRunner.h"

#include <vyr/task/Task.h>

#include <boost/container/small_vector.hpp>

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

// Subtasks need to be walked through only for the sake of links to the outside. Otherwise they are left alone, which
// is quicker, and lets a proxy run one of them meanwhile.
JobRunner::Passage JobRunner::passageAfter(const Job& job, std::uint8_t marks) const {
    return {.isCancelled = (marks & Job::CANCELLED) != 0,
            .endsTask = m_task && &job == &m_task->m_postJob,
            .bypassesSubtasks = m_task && &job == &m_task->m_dispatchJob && m_task->containsItsLinks()};
}

/// Marks the child, and returns the job to count in its place.
Job* JobRunner::passOn(const Passage& passage, Job& child) const {
    const bool isBypassed = passage.bypassesSubtasks && child.m_task && child.m_task->m_owner == m_task &&
                            &child == &child.m_task->m_preJob;
    Job* next = isBypassed ? m_task->m_joinJob : &child;
    if (passage.isCancelled)
        next->mark(Job::CANCELLED);
    else if (!passage.endsTask && (next->m_task == m_task || !next->m_task))
        next->mark(Job::SKIPPED);
    return next;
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

bool JobRunner::belongsTo(const Task& task) const {
    return (m_task && m_task->isPartOf(&task)) || (m_frame && m_frame->task == &task);
}

bool JobRunner::reachesOutside(const Task* started, const Job& child) {
    const Task* group = started ? started->m_owner : nullptr;
    while (group && group->m_owner)
        group = group->m_owner;
    const Task* other = child.getTask();
    return !group || !other || !other->isPartOf(group) || other->isPartOf(started);
}

bool JobRunner::isInside(const Task& task) const {
    const JobRunner* runner = this;
    while (runner && !runner->belongsTo(task))
        runner = runner->m_frame ? runner->m_frame->caller : runner->m_outer;
    return runner != nullptr;
}

bool JobRunner::holdsUp(const Task& task) const {
    boost::container::small_vector<const JobRunner*, 128> held = {this};
    for (std::size_t i = 0; i < held.size(); ++i) {
        const JobRunner* runner = held[i];
        if (runner->belongsTo(task))
            return true;
        for (const JobRunner* next : {runner->m_outer, runner->m_frame ? runner->m_frame->caller : nullptr}) {
            if (next && std::find(held.begin(), held.end(), next) == held.end())
                held.push_back(next);
        }
    }
    return false;
}

} // namespace vyr
