/*
 * Runs a task and keeps account of its time. execute() hands the task to the current thread's
 * worker. beginCallback() decides on skipping, updates the parameters and starts the timers, and
 * endCallback() commits, records the timings and calls endRun(). What must happen however a run
 * ends belongs in endRun(). m_runSignal ties endRun() to threads blocked in wait(), and m_lastRun
 * holds the timings that an owner adds up from its subtasks.
 */
#include <vyr/Logger.h>
#include <vyr/statistics/TaskTimingReportHandle.h>
#include <vyr/task/Task.h>

#include "platform/Sleep.h"
#include "vyr/object/KeepAlive.h"
#include "vyr/scheduler/Worker.h"

#include <algorithm>
#include <limits>

namespace vyr {

namespace {

constexpr double COST_PER_MILLISECOND = 50000;

// The two parts of a task's run signal.
constexpr std::uint32_t IS_AWAITED = 1;
// Finished runs are counted above the lowest bit, so adding 2 leaves IS_AWAITED alone. A signal of
// 5 means two counted runs and a waiting thread.
constexpr std::uint32_t ONE_RUN = 2;

constinit std::atomic<bool> s_singleThreadMode = false;
constinit std::atomic<bool> s_accumulatePerformanceStatistics = false;

// 2 ms become a cost of 100000, unless DEFAULT_COST is higher. The upper bound keeps the cast
// defined; a 32-bit unsigned reaches it at about 86 seconds.
unsigned costOf(double milliseconds) {
    return static_cast<unsigned>(std::clamp<double>(milliseconds * COST_PER_MILLISECOND, Job::DEFAULT_COST,
                                                    std::numeric_limits<unsigned>::max()));
}

} // namespace

void Task::setSingleThreadMode(bool enable) {
    s_singleThreadMode.store(enable, std::memory_order_relaxed);
}

bool Task::getSingleThreadMode() {
    return s_singleThreadMode.load(std::memory_order_relaxed);
}

void Task::setAccumulatePerformanceStatistics(bool enable) {
    s_accumulatePerformanceStatistics.store(enable, std::memory_order_relaxed);
}

bool Task::getAccumulatePerformanceStatistics() {
    return s_accumulatePerformanceStatistics.load(std::memory_order_relaxed);
}

void Task::registerWithStatistics() {
    // The handle stays null if Statistics refuses, so it is tested before each report.
    m_timingHandle = Statistics::instance()->registerTaskTimerProvider(this, fullName().c_str(), nullptr);
    if (!m_timingHandle)
        VYR_ERROR() << "A task tried to register itself as a task timing provider, but Statistics doesn't allow it.\n"
                       "This can happen when another registered data provider has been deleted but not unregistered "
                       "and when 'this' has been created on the same memory address as the deleted provider. If "
                       "LOGGER_WARNING was turned on, then a message has been printed with the name of the old "
                       "provider. This should give a clue as to which provider failed to unregister itself.";
}

SyncTag* Task::execute(bool blocking) {
    if (!blocking && !getSingleThreadMode())
        VYR_ABORT("TODO");
    executeAndMeasure(*this);
    return nullptr;
}

Task::Timings Task::executeAndMeasure(Task& task) {
    const auto alive = keepAlive(&task);
    return Worker::current().execute(task,
                                     getSingleThreadMode() ? Worker::Mode::SINGLE_THREAD : Worker::Mode::EXECUTED);
}

// Blocks until the next run ends, even if none is under way. With a signal of 4, seen becomes 5,
// and endRun() stores 5 - 1 + 2 = 6, which ends the loop. A wake-up without a new value just
// sleeps again. Further waiters find the bit set and wait on the same 5.
void Task::wait() {
    const std::uint32_t seen = m_runSignal.fetch_or(IS_AWAITED, std::memory_order_relaxed) | IS_AWAITED;
    while (m_runSignal.load(std::memory_order_acquire) == seen)
        platform::sleepWhile(m_runSignal, seen);
}

void Task::preDispatch() {
    VYR_ABORT("%s: Does not support pre-dispatching...", getPath().c_str());
}

void Task::beginCallback() {
    const bool isExecuted = m_use.load(std::memory_order_relaxed) == Use::EXECUTED;
    if (!isExecuted)
        m_use.store(Use::PART_OF_GRAPH, std::memory_order_relaxed);

    // A task executed on its own ignores a skipped owner, while one in a graph follows it.
    m_isSkipped = !isEnabled() || (!isExecuted && m_owner && m_owner->m_isSkipped);
    if (m_isSkipped) {
        // Zeroed, so that an owner adding up its subtasks does not count an earlier run again.
        m_lastRun = Timings();
        return m_preJob.mark(Job::SKIPPED);
    }

    m_runTimer.reset(true);
    for (Parameter* parameter : m_parameters)
        parameter->update();
    if (!m_hasParallelDispatch)
        m_dispatchJob.setCostEstimate(costOf(m_dispatchJob.getExecutionTime()));
    m_startEvent.trigger(this);
    m_isRunning.store(true, std::memory_order_relaxed);
    m_dispatchTimer.reset(true);
}

void Task::endCallback() {
    // Stopped before the commits and the completion event, so that these count as overhead.
    m_dispatchTimer.stop();
    for (Parameter* parameter : m_parameters)
        parameter->commit();
    m_completionEvent.trigger(this);
    m_runTimer.stop();
    recordTimings();
    endRun();
}

/// Also ends a run that has failed or been passed over.
void Task::endRun() {
    // A failed run has not committed its arrays; their copies must not go on following every resize.
    for (Parameter* parameter : m_parameters)
        if (parameter->getMetaType() == Parameter::ARRAY)
            static_cast<ArrayParameter*>(parameter)->deactivate();
    // Subtasks read this flag of their owner in beginCallback(), so it must hold until the owner's
    // run ends.
    m_isSkipped = false;
    m_isRunning.store(false, std::memory_order_release);

    // While nobody waits, nobody needs the count.
    if (const std::uint32_t signal = m_runSignal.load(std::memory_order_relaxed); signal & IS_AWAITED) {
        m_runSignal.store(signal - IS_AWAITED + ONE_RUN, std::memory_order_release);
        platform::wakeSleepers(m_runSignal);
    }
    // Gives back only the use that beginCallback() took; EXECUTED is left as it is.
    if (m_use.load(std::memory_order_relaxed) == Use::PART_OF_GRAPH)
        m_use.store(Use::NONE, std::memory_order_release);
}

void Task::recordTimings() {
    recordOwnTimings();
    if (m_accumulatesCosts)
        accumulateCosts();
}

void Task::recordOwnTimings() {
    const double wallTime = m_runTimer.getTime();
    // With a run time of 5 and a dispatch time of 4, the overhead is 1. The compute cost stays 0
    // until accumulateCosts() fills it in, which therefore has to come second.
    m_lastRun = {static_cast<float>(wallTime), 0, static_cast<float>(wallTime - m_dispatchTimer.getTime())};
    m_allRuns.wallTime += m_lastRun.wallTime;
    m_allRuns.overheadTime += m_lastRun.overheadTime;
    if (m_timingHandle)
        m_timingHandle->reportWallAndOverhead(m_lastRun.wallTime, m_lastRun.overheadTime);
}

void Task::accumulateCosts() {
    // Times the summing itself, which is then booked as overhead.
    const Timer timer(true);
    Timings costs = m_subtasks.empty() ? Timings{0, sumJobTimes(), 0} : sumSubtaskCosts();
    costs.overheadTime += static_cast<float>(timer.getCurrentTime());

    m_lastRun.computeCost = costs.computeCost;
    m_lastRun.overheadTime += costs.overheadTime;
    m_allRuns.computeCost += costs.computeCost;
    m_allRuns.overheadTime += costs.overheadTime;
    if (m_timingHandle)
        m_timingHandle->reportCostAndAdditionalOverhead(costs.computeCost, costs.overheadTime);
}

/// The last round stands for them all, in the sum and in the subtasks' own timings.
Task::Timings Task::sumSubtaskCosts() {
    const auto numRounds = static_cast<float>(getNumRounds());
    Timings sum;
    for (Task* subtask : m_subtasks) {
        Timings& timings = subtask->m_lastRun;
        // With 3 rounds, a compute cost of 1.5 becomes 4.5. The wall time is scaled too, but does
        // not enter the sum.
        timings = {timings.wallTime * numRounds, timings.computeCost * numRounds, timings.overheadTime * numRounds};
        sum.computeCost += timings.computeCost;
        sum.overheadTime += timings.overheadTime;
    }
    return sum;
}

// A link that leads out of the task is not followed: the job at its end may be running just now.
float Task::sumJobTimes() {
    double sum = 0;
    // Walks depth first from the dispatch job and stops short of m_joinJob. Jobs that belong to no
    // task are followed as well.
    for (m_jobStack.push_back(&m_dispatchJob); !m_jobStack.empty();) {
        const Job* job = m_jobStack.back();
        m_jobStack.pop_back();
        sum += job->getExecutionTime();
        for (const Job* child : job->getChildDependencies()) {
            if (child != m_joinJob && (child->getTask() == this || !child->getTask()))
                m_jobStack.push_back(child);
        }
    }
    return static_cast<float>(sum);
}

// Replaces the costs of the last run but adds to the totals. Wall times stay as recorded.
void Task::adoptCosts(float computeCost, float overheadTime) {
    m_lastRun.computeCost = computeCost;
    m_lastRun.overheadTime = overheadTime;
    m_allRuns.computeCost += computeCost;
    m_allRuns.overheadTime += overheadTime;
}

void Task::resetAccumulationTimers(bool recursive) {
    m_allRuns = Timings();
    if (!recursive)
        return;
    for (Task* subtask : m_subtasks)
        subtask->resetAccumulationTimers(true);
}

} // namespace vyr
