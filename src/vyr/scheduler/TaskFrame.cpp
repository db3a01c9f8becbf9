/*
 * Tracks one execution of a task, from open() until both its ready or running jobs and its "Post"
 * job are done. A single counter, m_numOpen, holds the number of jobs plus a high bit for "Post",
 * and whichever thread brings it to zero completes the execution. The filters climb the chain of
 * parent frames to decide which jobs a waiting thread may run.
 */
#include "vyr/scheduler/TaskFrame.h"

#include <vyr/scheduler/JobPool.h>

#include "vyr/scheduler/Doorbell.h"
#include "vyr/scheduler/JobRunner.h"

namespace vyr {

namespace {

constinit std::atomic<std::size_t> s_numOpenFrames = 0;

} // namespace

bool JobFilter::admits(const TaskFrame* frame) const {
    while (task && frame && frame->task != task)
        frame = frame->parent;
    return !task || frame;
}

// With depth 2, a pinned job of an unrelated execution at depth 3 is admitted at once, while one
// at depth 1 needs a thread that waits for its task.
bool JobFilter::admitsPinned(const TaskFrame* frame) const {
    if (admits(frame) || (frame && frame->depth >= depth))
        return true;
    while (frame && frame->task->m_numWaiting.load(std::memory_order_relaxed) == 0)
        frame = frame->parent;
    return frame != nullptr;
}

bool TaskFrame::isAnyOpen() {
    return s_numOpenFrames.load(std::memory_order_acquire) > 0;
}

void TaskFrame::open(Task& executedTask, JobPool* jobPool, const JobRunner* callingJob, bool pinPost) {
    task = &executedTask;
    pool = jobPool;
    caller = callingJob;
    parent = caller ? caller->enclosingFrame() : nullptr;
    depth = parent ? parent->depth + 1 : 1;
    isPostPinned = pinPost;
    starter = std::this_thread::get_id();
    s_numOpenFrames.fetch_add(1, std::memory_order_relaxed);

    m_outermostGroup = task->m_owner;
    while (m_outermostGroup && m_outermostGroup->m_owner)
        m_outermostGroup = m_outermostGroup->m_owner;

    m_hasFailed.store(false, std::memory_order_relaxed);
    m_isComplete.store(false, std::memory_order_relaxed);
    m_numOpen.store(POST_PENDING, std::memory_order_relaxed);
    task->getPostJob()->m_frameToFinish = this;
}

void TaskFrame::finishJobs(std::size_t count) {
    // Read before the subtraction, since another thread may finish the last job right after it and
    // the frame may then be reused.
    const int owner = thread->getId();
    afterChange(m_numOpen.fetch_sub(count, std::memory_order_acq_rel) - count, owner);
}

void TaskFrame::finishPost() {
    const int owner = thread->getId();
    // If a job is still open, the old value exceeds POST_PENDING, and the last finishJobs() gets
    // to zero instead.
    if (m_numOpen.fetch_and(~POST_PENDING, std::memory_order_acq_rel) == POST_PENDING)
        afterChange(0, owner);
}

void TaskFrame::afterChange(std::size_t numOpen, int owner) {
    if (numOpen == 0) {
        task->getPostJob()->m_frameToFinish = nullptr;
        m_timings = task->m_lastRun;
        task->m_use.store(Task::Use::NONE, std::memory_order_release);
        if (pool)
            pool->taskCompleted();
        s_numOpenFrames.fetch_sub(1, std::memory_order_release);
        // Comes last, because the waiting thread may reuse the frame as soon as it sees this; the
        // doorbell is therefore found through the owner passed in.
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
    return isStalled ? JobFilter() : JobFilter{task, depth};
}

bool TaskFrame::leadsIntoGroup(const Job& child) const {
    const Task* other = child.getTask();
    return other && other->isPartOf(m_outermostGroup) && !other->isPartOf(task);
}

} // namespace vyr
