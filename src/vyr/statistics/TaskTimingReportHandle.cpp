/*
 * Passes the measured times of a task on to three data items of its node, for wall time, compute
 * cost and overhead. While statistics are disabled, a report changes nothing.
 */
#include <vyr/statistics/TaskTimingReportHandle.h>

namespace vyr {

TaskTimingReportHandle::TaskTimingReportHandle(void* owner, Statistics* statistics)
    : ProviderHandle(owner, statistics) {
    setIsTaskNode(true);
}

void TaskTimingReportHandle::report(double wallTime, double computeCost, double overhead) {
    if (!getStatistics()->getEnable())
        return;
    m_wallTime->report(wallTime);
    m_computeCost->report(computeCost);
    m_overhead->report(overhead);
}

void TaskTimingReportHandle::reportWallAndOverhead(double wallTime, double overhead) {
    if (!getStatistics()->getEnable())
        return;
    m_wallTime->report(wallTime);
    m_overhead->report(overhead);
}

void TaskTimingReportHandle::reportWallAndOverhead(double wallTime, double overhead, void* context) {
    // Checked here as well, since the overload below guards just the values, and a disabled report
    // must not move the node in the tree.
    if (getStatistics()->getEnable())
        getStatistics()->setContext(getOwner(), context);
    reportWallAndOverhead(wallTime, overhead);
}

void TaskTimingReportHandle::reportCostAndAdditionalOverhead(double computeCost, double additionalOverhead) {
    if (!getStatistics()->getEnable())
        return;
    m_computeCost->report(computeCost);
    m_overhead->report(additionalOverhead);
}

} // namespace vyr
