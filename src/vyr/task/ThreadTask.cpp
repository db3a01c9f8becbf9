/*
 * Runs one callback on several threads: each run() rebuilds the list of jobs and ties each job to
 * its own thread.
 */
#include <vyr/task/ThreadTask.h>

#include <vyr/device/CpuDevice.h>
#include <vyr/scheduler/Thread.h>

namespace vyr {

ThreadTask::ThreadTask(const Name& name, const Callback& preCallback, const Callback& threadCallback,
                       std::size_t numThreads)
    : Task(name, CpuDevice::instance()), m_numThreads(new Value<std::uint64_t>("numThreads", numThreads)),
      m_preCallback(preCallback), m_threadCallback(threadCallback) {
    addObject(m_numThreads);
}

void ThreadTask::run() {
    // Called first, so it can still change the number of threads read below.
    if (m_preCallback)
        m_preCallback();

    // The old jobs leave the task before resize() can move or destroy them.
    removeAllJobs();
    // Asking for 8 with 4 threads available gives 4 jobs.
    m_threadJobs.resize(std::min(getNumThreads(), vyr::getNumThreads()));
    for (std::size_t index = 0; index < m_threadJobs.size(); ++index) {
        // By reference, as a copy of the callback could allocate.
        Job& job = m_threadJobs[index];
        job.init(m_threadCallback ? Callback(std::cref(m_threadCallback)) : Callback(), Job::DEFAULT_COST);
        addJob(&job);
        job.setTargetThread(Thread::getThread(index));
    }
}

} // namespace vyr
