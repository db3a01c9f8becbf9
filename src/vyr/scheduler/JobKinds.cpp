/*
 * Provides jobs that carry more than a plain callback: a list of jobs to run in a row, an index
 * range, a task, or a gate for a thread to block on. Setting one up installs a routine and stores
 * the data that it works on.
 */
#include <vyr/scheduler/JobKinds.h>

#include <vyr/Immortal.h>
#include <vyr/task/Task.h>
#include <vyrData/format/Format.h>

namespace vyr {

namespace {

Immortal<vyrData::Format<Job>> s_jobFormat("Job", "default", nullptr, true);
Immortal<vyrData::Format<RangeJob>> s_rangeJobFormat("RangeJob", "default", nullptr, true);
Immortal<vyrData::Format<JobGroup>> s_jobGroupFormat("JobGroup", "default", nullptr, true);
Immortal<vyrData::Format<TaskJob>> s_taskJobFormat("TaskJob", "default", nullptr, true);

} // namespace

void JobGroup::init() {
    initRoutine(&run, 0);
    m_subJobs.clear(Container::ADAPTIVE_SHRINK);
}

void JobGroup::addJob(Job* job) {
    m_subJobs.push_back(job);
    // The cost is added up as jobs come in: 10 and then 20 give 30. Later changes to a job's own
    // estimate are not followed.
    setCostEstimate(getCostEstimate() + job->getCostEstimate());
}

void JobGroup::execute() {
    // Only the callbacks are run, so links of these jobs to others play no part. An exception
    // skips the rest of the list.
    for (Job* job : m_subJobs)
        job->callTimed();
}

RangeJob::RangeJob(const RangeCallback& callback, const IndexRange& range, unsigned costPerElement) : RangeJob() {
    init(callback, range, costPerElement);
}

void RangeJob::init(const RangeCallback& callback, const IndexRange& range, unsigned costPerElement) {
    m_rangeCallback = callback;
    m_range = range;
    initRoutine(&run, static_cast<unsigned>(range.size()) * costPerElement);
}

void RangeJob::reuse(const IndexRange& range, unsigned costPerElement) {
    removeAllDependencies();
    clearChildDependencies();
    // The callback and the routine stay as they are. 100 elements at a cost of 5 each give an
    // estimate of 500.
    m_range = range;
    setCostEstimate(static_cast<unsigned>(range.size()) * costPerElement);
}

void TaskJob::init(Task* task) {
    init();
    m_taskToRun = task;
}

void TaskJob::execute() {
    if (m_taskToRun)
        m_taskToRun->execute(true);
}

WaitJob::WaitJob(Job* job) : SelfCallingJob(&run), m_watchedJob(job) {
    // A cancelled or skipped job gets its clean-up called instead of its callback. Using the same
    // routine for both releases the waiting thread in either case.
    setCleanUp(&run);
    addDependency(job);
}

WaitJob::~WaitJob() {
    release();
    removeDependency(m_watchedJob);
}

void WaitJob::wait() {
    m_gate.block();
    m_gate.reset();
}

} // namespace vyr
