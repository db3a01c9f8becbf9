#pragma once

#include <vyr/device/CpuDevice.h>
#include <vyr/task/Task.h>

namespace vyr {

/// Runs its subtasks as often as its value "numIterations" says, and at least once.
///
/// A task inside the loop and one outside it cannot depend on each other; link to the loop itself.
class VYR_EXPORT LoopTask : public Task {
public:
    explicit LoopTask(const Name& name = "Loop", Device* device = CpuDevice::instance());

    /// The loader of the tag "Loop".
    [[nodiscard]] static LoopTask* load(TiXmlElement* element, Device* device);

    /// Also reads "numIterations", a number or a path to bind to.
    void configure(TiXmlElement* element) override;
    using Task::configure;

    /// 1 at first. A change during a run counts from the end of the iteration.
    [[nodiscard]] std::uint64_t getNumIterations() const { return m_numIterations.get(); }

protected:
    ~LoopTask() override;

    [[nodiscard]] std::uint64_t getNumRounds() const override { return m_numRounds; }

private:
    void iterate();
    void leave();

    Val<std::uint64_t> m_numIterations{"numIterations", 1};

    /// Runs when an iteration is through. Its one child is "Dispatch" while another is to follow, and else "Post".
    Job m_loopJob;

    std::uint64_t m_numIterationsDone = 0;
    std::uint64_t m_numRounds = 1; ///< Of the last run.
};

} // namespace vyr
