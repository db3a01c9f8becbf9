#pragma once

#include <vyr/task/Task.h>

namespace vyr {

/// Runs a callback once on each of the first threads: on as many as its value "numThreads" says, or as there are.
///
/// In single-thread mode it runs that often on the calling thread.
class VYR_EXPORT ThreadTask : public Task {
public:
    /// The first callback, which may be empty, runs once before the others.
    ThreadTask(const Name& name, const Callback& preCallback, const Callback& threadCallback, std::size_t numThreads);

    ThreadTask(const Name& name, const Callback& threadCallback, std::size_t numThreads)
        : ThreadTask(name, Callback(), threadCallback, numThreads) {}

    ThreadTask(const Callback& threadCallback, std::size_t numThreads)
        : ThreadTask("ThreadTask", threadCallback, numThreads) {}

    void setNumThreads(std::size_t count) { m_numThreads->set(count); }
    [[nodiscard]] std::size_t getNumThreads() const { return m_numThreads->get(); }

protected:
    ~ThreadTask() override = default;

    void run() override;

private:
    const ref_ptr<Value<std::uint64_t>> m_numThreads;
    const Callback m_preCallback;
    const Callback m_threadCallback;
    Vector<Job> m_threadJobs;
};

} // namespace vyr
