#pragma once

#include <vyr/scheduler/JobKinds.h>
#include <vyr/task/Kernel.h>

namespace vyr {

/// A kernel on the CPU device. Each run cuts its work items into ranges, which the threads work on side by side.
///
///     const ref_ptr<CpuKernel> integrate = new CpuKernel("integrate", [&](IndexRange rows) {
///         for (std::size_t row = rows.begin(); row != rows.end(); ++row)
///             position[row] += velocity[row] * step;
///     });
///     integrate->addParameter(positions);
///
/// A range holds j work items, the last one maybe fewer: j is the number of work items over "numJobsPerThread" times
/// the number of threads, rounded up to a multiple of 16, and then raised to "minJobSize" or else lowered to
/// "maxJobSize". Without parallel dispatch a single range holds them all. The range callback is called for disjoint
/// ranges on several threads at once, and a range job costs the scheduler its number of work items.
///
/// The range jobs are kept from run to run, so a run allocates nothing once their number has been reached.
class VYR_EXPORT CpuKernel : public Kernel {
public:
    using RangeCallback = RangeJob::RangeCallback;

    /// The data-parallel form.
    CpuKernel(const Name& name, const RangeCallback& rangeCallback);

    /// "Dispatch" runs the callback itself, and no range jobs are made.
    CpuKernel(const Name& name, const Callback& callback);

    /// The kernel of the plug-in whose path is that of the element's file, or null. The element's "dispatch" may be
    /// "serial".
    [[nodiscard]] static CpuKernel* load(TiXmlElement* element, Device* device);

    /// Empty in the second form.
    [[nodiscard]] const RangeCallback& getRangeDispatch() const { return m_rangeCallback; }

    /// 1 without parallel dispatch. Otherwise the number of range jobs of the last run that had any work.
    [[nodiscard]] std::size_t getLastNumJobs() const;

protected:
    ~CpuKernel() override;

    /// The work of "Dispatch" in the data-parallel form: links this run's range jobs between "Dispatch" and "Post".
    void generateJobs();

private:
    /// How the range jobs were cut and linked by the last run that had any, for the next one to tell whether they still
    /// are.
    struct Links {
        std::uint64_t numItems = 0;
        std::uint64_t jobSize = 0;
        std::size_t numDispatchChildren = 0;
        unsigned numJoined = 0;
        const Thread* targetThread = nullptr;
    };

    [[nodiscard]] bool areJobsLinkedAsBefore(std::uint64_t numItems, std::uint64_t jobSize) const;
    void rememberLinks(std::uint64_t numItems, std::uint64_t jobSize);

    Vector<RangeJob> m_rangeJobs;
    const RangeCallback m_rangeCallback;
    Links m_links;
};

} // namespace vyr
