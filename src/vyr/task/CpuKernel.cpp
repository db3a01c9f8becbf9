#include <vyr/task/CpuKernel.h>

#include <vyr/device/CpuDevice.h>
#include <vyr/scheduler/Thread.h>

#include <algorithm>
#include <functional>

namespace vyr {

namespace {

constexpr std::uint64_t JOB_SIZE_STEP = 16;

struct JobSplit {
    std::uint64_t size;
    std::uint64_t count;
};

/// The divisions go one at a time, so that no product can overflow.
JobSplit splitParallel(std::uint64_t numItems, std::uint64_t numThreads, std::uint64_t numJobsPerThread,
                       std::uint64_t minSize, std::uint64_t maxSize) {
    std::uint64_t size = numItems / numJobsPerThread / numThreads;
    size = (size + JOB_SIZE_STEP - 1) & ~(JOB_SIZE_STEP - 1);
    size = size < minSize ? minSize : std::min(size, maxSize);
    return {size, numItems / size + (numItems % size != 0)};
}

} // namespace

CpuKernel::CpuKernel(const Name& name, const RangeCallback& rangeCallback)
    : Kernel(name, CpuDevice::instance(), [this] { generateJobs(); }), m_rangeCallback(rangeCallback) {}

CpuKernel::CpuKernel(const Name& name, const Callback& callback) : Kernel(name, CpuDevice::instance(), callback) {}

CpuKernel::~CpuKernel() = default;

std::size_t CpuKernel::getLastNumJobs() const {
    return hasParallelDispatch() ? m_rangeJobs.size() : 1;
}

void CpuKernel::generateJobs() {
    const std::uint64_t numItems = getNumWorkItems();
    const auto atLeastOne = [](std::uint64_t value) { return std::max<std::uint64_t>(value, 1); };
    const JobSplit split = hasParallelDispatch()
                               ? splitParallel(numItems, atLeastOne(getNumThreads()), atLeastOne(getNumJobsPerThread()),
                                               atLeastOne(getMinJobSize()), atLeastOne(getMaxJobSize()))
                               : JobSplit{numItems, 1};

    // The dispatching thread would otherwise touch every range job that the other threads have just run.
    if (numItems > 0 && areJobsLinkedAsBefore(numItems, split.size))
        return;

    removeAllJobs(true);
    m_links = Links();
    if (numItems == 0)
        return;

    // The jobs of earlier runs hold the callback already. Setting it again for each costs more than a small range.
    const std::size_t numPrepared = std::min<std::size_t>(m_rangeJobs.size(), split.count);
    m_rangeJobs.resize(split.count);
    for (std::uint64_t index = 0; index < split.count; ++index) {
        const IndexRange range(index * split.size, std::min((index + 1) * split.size, numItems));
        if (index < numPrepared)
            m_rangeJobs[index].reuse(range, 1);
        else // By reference, as a copy of the callback could allocate.
            m_rangeJobs[index].init(RangeCallback(std::cref(m_rangeCallback)), range, 1);
        addJob(&m_rangeJobs[index]);
    }
    rememberLinks(numItems, split.size);
}

bool CpuKernel::areJobsLinkedAsBefore(std::uint64_t numItems, std::uint64_t jobSize) const {
    if (m_links.numItems != numItems || m_links.jobSize != jobSize || getTargetThread() != m_links.targetThread)
        return false;

    // Nothing has been linked to "Dispatch" or to the job that the ranges lead to since, nor taken from them.
    const VectorPOD<Job*>& children = const_cast<CpuKernel*>(this)->getDispatchJob()->getChildDependencies();
    const VectorPOD<Job*>& joined = m_rangeJobs.front().getChildDependencies();
    if (children.size() != m_links.numDispatchChildren || joined.size() != 1 ||
        joined.front()->getNumDependencies() != m_links.numJoined)
        return false;
    const std::size_t first = children.size() - m_rangeJobs.size();
    for (std::size_t index = 0; index < m_rangeJobs.size(); ++index) {
        if (children[first + index] != &m_rangeJobs[index])
            return false;
    }
    return true;
}

void CpuKernel::rememberLinks(std::uint64_t numItems, std::uint64_t jobSize) {
    m_links = {numItems, jobSize, getDispatchJob()->getChildDependencies().size(),
               m_rangeJobs.front().getChildDependencies().front()->getNumDependencies(), getTargetThread()};
}

} // namespace vyr
