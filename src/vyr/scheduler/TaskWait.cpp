#include "vyr/scheduler/TaskWait.h"

#include <vyr/task/Task.h>

#include "vyr/scheduler/Doorbell.h"

#include <mutex>

namespace vyr {

namespace {

constinit SpinLock s_lock;
constinit TaskWait* s_waits = nullptr;

} // namespace

TaskWait::TaskWait(Task& task) : m_task(task) {
    {
        const std::lock_guard guard(s_lock);
        for (TaskWait* wait = s_waits; wait; wait = wait->m_next)
            wait->m_isVisited = false;
        m_isInVain = holdsUp(task);
        if (!m_isInVain)
            m_next = std::exchange(s_waits, this);
    }

    // The run's pinned jobs can now be what any thread is waiting for.
    if (m_task.m_numWaiting.fetch_add(1, std::memory_order_acq_rel) > 0)
        return;
    for (std::size_t id = 0; id < getNumThreads(); ++id)
        Doorbell::of(static_cast<int>(id)).ring();
}

TaskWait::~TaskWait() {
    m_task.m_numWaiting.fetch_sub(1, std::memory_order_relaxed);
    if (m_isInVain)
        return;
    const std::lock_guard guard(s_lock);
    TaskWait** link = &s_waits;
    while (*link != this)
        link = &(*link)->m_next;
    *link = m_next;
}

/// Whether this wait holds up the task, or another that does is waiting for what this one holds up.
bool TaskWait::holdsUp(const Task& task) {
    if (m_runner && m_runner->holdsUp(task))
        return true;
    for (TaskWait* other = s_waits; other; other = other->m_next) {
        if (other->m_isVisited || !other->m_runner || !other->m_runner->holdsUp(task))
            continue;
        other->m_isVisited = true;
        if (holdsUp(other->m_task))
            return true;
    }
    return false;
}

} // namespace vyr
