#pragma once

#include <vyr/statistics/Statistics.h>

namespace vyr {

/// A task's node in the statistics, with its three timings in milliseconds.
///
/// Reporting takes no lock and no lookup, so one thread at a time reports to a handle, and not while it is printed.
/// Nothing is stored while collection is off.
class VYR_EXPORT TaskTimingReportHandle : public Statistics::ProviderHandle {
public:
    using Timing = Statistics::Data<double>;

    TaskTimingReportHandle(void* owner, Statistics* statistics);

    [[nodiscard]] Timing* getComputeCost() const { return m_computeCost; }
    [[nodiscard]] Timing* getWallTime() const { return m_wallTime; }
    [[nodiscard]] Timing* getOverhead() const { return m_overhead; }

    void report(double wallTime, double computeCost, double overhead);
    void reportWallAndOverhead(double wallTime, double overhead);

    /// First moves the node under that context.
    void reportWallAndOverhead(double wallTime, double overhead, void* context);

    /// The overhead is added to the sum, and becomes the last value.
    void reportCostAndAdditionalOverhead(double computeCost, double additionalOverhead);

    [[nodiscard]] bool isTaskTimer(const Statistics::AbstractData* item) const override {
        return item == m_computeCost || item == m_wallTime || item == m_overhead;
    }

protected:
    ~TaskTimingReportHandle() override = default;

private:
    Timing* m_computeCost = getOrCreateData<double>("ComputeCost");
    Timing* m_wallTime = getOrCreateData<double>("WallTime");
    Timing* m_overhead = getOrCreateData<double>("Overhead");
};

} // namespace vyr
