#include "vyr/scheduler/TaskFrame.h"

#include <vyr/scheduler/JobPool.h>
#include <vyr/task/Task.h>

#include "vyr/scheduler/Doorbell.h"
#include "vyr/scheduler/JobRunner.h"

namespace vyr {

bool JobFilter::admits(const TaskFrame* frame) const {
    while (task && frame && frame->task != task)
        frame = frame->parent;
    return !task || frame;
}

bool JobFilter::admitsPinned(const TaskFrame* frame) const {
    return admits(frame) || (frame && frame->depth >= depth);
}

void TaskFrame::open(Task& executedTask, JobPool* jobPool, const JobRunner* callingJob, bool pinPost) {
    task = &executedTask;
    pool = jobPool;
    caller = callingJob;
    parent = caller ? caller->enclosingFrame() : nullptr;
    depth = parent ? parent->depth + 1 : 1;
    isPostPinned = pinPost;

    m_outermostGroup = task->m_owner;
    while (m_outermostGroup && m_outermostGroup->m_owner)
        m_outermostGroup = m_outermostGroup->m_owner;

    m_hasFailed.store(false, std::memory_order_relaxed);
    m_isComplete.store(false, std::memory_order_relaxed);
    m_numOpen.store(POST_PENDING, std::memory_order_relaxed);
    task->getPostJob()->m_frameToFinish = this;
}

void TaskFrame::finishJobs(std::size_t count) {
    const int owner = thread->getId();
    afterChange(m_numOpen.fetch_sub(count, std::memory_order_acq_rel) - count, owner);
}

void TaskFrame::finishPost() {
    const int owner = thread->getId();
    if (m_numOpen.fetch_and(~POST_PENDING, std::memory_order_acq_rel) == POST_PENDING)
        afterChange(0, owner);
}

void TaskFrame::afterChange(std::size_t numOpen, int owner) {
    if (numOpen == 0) {
        task->getPostJob()->m_frameToFinish = nullptr;
        task->m_isClaimed.store(false, std::memory_order_release);
        if (pool)
            pool->taskCompleted();
        m_isComplete.store(true, std::memory_order_release);
    }
    if (numOpen == 0 || numOpen == POST_PENDING)
        Doorbell::of(owner).ring();
}

void TaskFrame::fail(std::exception_ptr exception) {
    if (!m_hasFailed.exchange(true, std::memory_order_relaxed))
        m_failure = std::move(exception);
}

JobFilter TaskFrame::filter() const {
    // With no job of its own left, it waits for a dependency that lies outside, and has to help that along.
    const bool isStalled = m_numOpen.load(std::memory_order_relaxed) == POST_PENDING;
    return caller && !isStalled ? JobFilter{task, depth} : JobFilter();
}

bool TaskFrame::leadsIntoGroup(const Job& child) const {
    const Task* other = child.getTask();
    return other && other->isPartOf(m_outermostGroup) && !other->isPartOf(task);
}

} // namespace vyr
