/*
 * Implements a node in a graph of jobs: a callback with a cost, links to its children, and a count
 * of its parents. Each finished parent calls resolve() on its children, and the call that
 * completes the count makes the child ready. One form of execute() runs all that becomes ready
 * from a job onwards, the other runs a single job and queues its ready children.
 */
#include <vyr/scheduler/Job.h>

#include <vyr/scheduler/Thread.h>

#include "vyr/scheduler/JobRunner.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>

namespace vyr {

Job::Job() = default;

Job::Job(const Callback& callback, unsigned cost) : m_cost(cost), m_callback(callback) {}

Job::Job(const Job& other) : Job() {
    *this = other;
}

// State that belongs to a running execution, such as the frame and the marks, is not copied, and
// neither is the clean-up.
Job& Job::operator=(const Job& other) {
    if (this == &other)
        return *this;
    m_numResolved.store(other.m_numResolved.load(std::memory_order_relaxed), std::memory_order_relaxed);
    m_numDependencies = other.m_numDependencies;
    m_cost = other.m_cost;
    m_task = other.m_task;
    m_targetThread = other.m_targetThread;
    m_syncTag = other.m_syncTag;
    m_assignedThread = other.m_assignedThread;
    m_children = other.m_children;
    m_timer = other.m_timer;
    m_name = other.m_name;
    m_tag = other.m_tag;

    // A routine is for jobs of the other's kind, and only a derived class can tell that this is one.
    setCallback(other.m_routine ? Callback() : other.m_callback);
    return *this;
}

Job::~Job() = default;

void Job::init(const Callback& callback, unsigned cost) {
    removeAllDependencies();
    clearChildDependencies();
    setCallback(callback);
    m_cost = cost;
}

void Job::setCallback(const Callback& callback) {
    m_callback = callback;
    m_routine = nullptr;
}

void Job::setRoutine(Routine routine) {
    // The lambda captures this job, so a copy of it in another job would still run this one. That
    // is why copyRoutine() builds a new callback from the routine.
    m_callback = [this, routine] { routine(*this); };
    m_routine = routine;
}

void Job::copyRoutine(const Job& other) {
    if (other.m_routine)
        setRoutine(other.m_routine);
}

void Job::setTargetThread(Thread* thread) {
    m_targetThread = thread;
}

Thread* Job::getTargetThread() const {
    // The job that finishes a frame with a pinned post job runs on the thread of that frame,
    // whatever target was set.
    return m_frameToFinish && m_frameToFinish->isPostPinned ? m_frameToFinish->thread : m_targetThread.get();
}

void Job::addDependency(Job* parent) {
    // Adding the same parent twice makes two links and counts two, so the numbers still match.
    // removeDependency() takes back one at a time.
    parent->m_children.push_back(this);
    ++m_numDependencies;
}

void Job::removeDependency(Job* parent) {
    const auto link = std::find(parent->m_children.begin(), parent->m_children.end(), this);
    if (link == parent->m_children.end())
        return;
    parent->m_children.erase(link);
    --m_numDependencies;
}

bool Job::hasDependency(const Job* parent) const {
    return std::find(parent->m_children.begin(), parent->m_children.end(), this) != parent->m_children.end();
}

// The number of parents is read first: unless this one is the last, the job may run and be rewired at any moment.
bool Job::resolve() {
    const unsigned numParents = m_numDependencies;
    if (numParents == 1 && m_numResolved.load(std::memory_order_relaxed) == 0)
        return true;
    // With three parents the count goes 1, 2, 3, and only the third call returns true. It then
    // starts again at zero, ready for the next run.
    if (m_numResolved.fetch_add(1, std::memory_order_acq_rel) + 1 != numParents)
        return false;
    m_numResolved.store(0, std::memory_order_relaxed);
    return true;
}

void Job::callTimed() {
    m_timer.reset(true);
    try {
        m_callback();
    } catch (...) {
        // The timer is stopped on failure too, because JobRunner adds up its ticks even after an
        // exception.
        m_timer.stop();
        throw;
    }
    m_timer.stop();
}

bool Job::isPending() const {
    return m_syncTag && m_marks.load(std::memory_order_relaxed) == 0 && m_syncTag->getStatus() == SyncTag::PENDING;
}

void Job::execute() {
    constexpr std::size_t USUAL_WIDTH = 512;
    boost::container::small_vector<Job*, USUAL_WIDTH> stack;
    JobRunner runner;
    std::exception_ptr firstFailure;
    for (stack.push_back(this); !stack.empty();) {
        Job* job = stack.back();
        stack.pop_back();
        const auto numWaiting = std::ssize(stack);
        const std::exception_ptr failure = runner.run(
            *job, nullptr, [&stack](Job* child) { stack.push_back(child); },
            [this](const Job& child) { return JobRunner::reachesOutside(m_task, child); });
        // The stack is popped from its end, so the new children are turned round to run in their
        // linked order: A, B becomes B, A, and A is next.
        std::reverse(stack.begin() + numWaiting, stack.end());
        // The loop goes on after a failure, so that the marks reach the dependent jobs and their
        // counts are used up. Only the first exception is thrown.
        if (!firstFailure)
            firstFailure = failure;
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
}

void Job::execute(std::deque<Job*>& queue) {
    TaskFrame* frame = std::exchange(m_isOnLoan, false) ? m_frame : nullptr;
    // The temporary runner is destroyed at the end of this statement, so the frame's count is
    // settled before an exception leaves.
    const std::exception_ptr failure = JobRunner().run(*this, frame, [&queue](Job* child) {
        child->m_isOnLoan = true;
        queue.push_back(child);
    });
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace vyr
