/*
 * Checks how a CpuKernel splits its work items into range jobs, links them and reuses them. The
 * kernel that recorder() makes stores each range it is given and counts the visits to each item.
 * Once execute() has returned, a test compares the ranges, the counts and the links between the
 * Dispatch and Post jobs with what it expects. The number of threads is part of the split, so
 * tests that expect a certain split call useThreads() first.
 */
#include <vyr/parameter/ArrayParameter.h>
#include <vyr/task/CpuKernel.h>
#include <vyrData/Buffer.h>
#include <vyrData/format/TypeOf.h>

#include "support/Scheduling.h"

#include <algorithm>
#include <array>
#include <functional>
#include <mutex>
#include <set>

namespace vyr {
namespace {

using testing::ElementsAre;

class KernelTest : public test::SchedulerTest {
protected:
    /// A buffer of that many numbers, on a parameter that reads it.
    static ref_ptr<ArrayParameter> column(const char* name, std::size_t numElements) {
        const ref_ptr<vyrData::Buffer> buffer = new vyrData::Buffer(name, vyrData::getFormat<std::uint32_t>(), nullptr);
        buffer->resize(numElements, true);
        return new ArrayParameter(name, buffer->getFormat(), Parameter::READ_WRITE, buffer.get());
    }

    /// Notes each range that it is given, and how often each work item was in one.
    ref_ptr<CpuKernel> recorder(std::size_t numItems) {
        // Atomics can be neither copied nor moved, so the whole vector is replaced, with each
        // count at zero. The kernel of an earlier call would then count into the new vector, so
        // only the latest one should run.
        m_visits = std::vector<std::atomic<int>>(numItems);
        const ref_ptr<CpuKernel> kernel = new CpuKernel("recorder", [this](IndexRange range) {
            for (std::size_t item = range.begin(); item != range.end(); ++item)
                ++m_visits[item];
            const std::lock_guard guard(m_rangesLock);
            m_ranges.push_back(range);
        });
        kernel->addParameter(column("items", numItems));
        return kernel;
    }

    // Jobs may finish in any order, so the ranges are sorted by their start. The list is left
    // empty for the next run. No lock is taken, so call this only once execute() has returned.
    std::vector<IndexRange> takeRanges() {
        std::sort(m_ranges.begin(), m_ranges.end(),
                  [](const IndexRange& a, const IndexRange& b) { return a.begin() < b.begin(); });
        return std::exchange(m_ranges, {});
    }

    [[nodiscard]] bool eachItemVisitedOnce() const { return firstItemsVisitedOnce(m_visits.size()); }

    /// The others not at all.
    [[nodiscard]] bool firstItemsVisitedOnce(std::size_t numItems) const {
        // Looks past numItems to the end of the counts, so a range left over from a longer run
        // shows up as a visit where 0 is expected.
        for (std::size_t item = 0; item < m_visits.size(); ++item) {
            if (m_visits[item] != (item < numItems ? 1 : 0))
                return false;
        }
        return true;
    }

    std::mutex m_rangesLock;
    std::vector<IndexRange> m_ranges;
    std::vector<std::atomic<int>> m_visits;
};

TEST_F(KernelTest, CoversItsWorkItemsOnceInJobsOfTheStatedSize) {
    struct Case {
        std::size_t numItems;
        int numThreads;
        std::size_t numJobsPerThread, minJobSize, maxJobSize;
        std::size_t jobSize, numJobs;
    };
    // The size starts as items / (threads * jobs per thread), rounded up to a multiple of 16, and
    // is then held to the limits. For 10000 items on 4 threads with 4 jobs each that is 625, then
    // 640, which makes 15 full jobs and a last one of 400 items.
    const Case cases[] = {
        {100, 1, 4, 128, 4096, 128, 1},            // 25 rounds up to 32, and is raised to the minimum
        {130, 1, 4, 128, 4096, 128, 2},            // a short last job
        {100, ALONE, 4, 128, 4096, 128, 1},        // single-thread mode counts as one thread
        {10000, 4, 4, 128, 4096, 640, 16},         // 625 rounds up to 640
        {1000000, 2, 4, 128, 4096, 4096, 245},     // 125,008 is lowered to the maximum
        {10000, 4, 4, 512, 256, 256, 40},          // a maximum below the minimum holds once the minimum is reached
        {1000, 4, 4, 512, 256, 512, 2},            // 64 is raised to the minimum, which the maximum does not lower
        {1000, 8, 0, 0, 100, 100, 10},             // 0 counts as 1: 125 rounds up to 128, lowered to 100
        {70, 8, 1, 0, 0, 1, 70},                   // a size of 0 is 1
        {4096 * 16 + 5, 16, 1, 1, 4096, 4096, 17}, // the last job holds the rest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.numItems << " items on " << c.numThreads << " threads");
        useThreads(c.numThreads);
        const ref_ptr<CpuKernel> kernel = recorder(c.numItems);
        kernel->setNumJobsPerThread(c.numJobsPerThread);
        kernel->setMinJobSize(c.minJobSize);
        kernel->setMaxJobSize(c.maxJobSize);
        EXPECT_EQ(kernel->getNumWorkItems(), c.numItems);
        kernel->execute();

        const std::vector<IndexRange> ranges = takeRanges();
        ASSERT_EQ(ranges.size(), c.numJobs);
        EXPECT_EQ(kernel->getLastNumJobs(), c.numJobs);
        // The last range is cut off at the number of items: 130 items in jobs of 128 give 0 to 128
        // and 128 to 130.
        for (std::size_t index = 0; index < ranges.size(); ++index)
            EXPECT_EQ(ranges[index], IndexRange(index * c.jobSize, std::min((index + 1) * c.jobSize, c.numItems)));
        EXPECT_TRUE(eachItemVisitedOnce());

        // Each range job costs its number of items, and is linked between "Dispatch" and "Post".
        const auto& jobs = kernel->getDispatchJob()->getChildDependencies();
        // Post hangs directly on Dispatch as well as on the range jobs, hence the one extra child
        // here and the one extra dependency of Post below.
        ASSERT_EQ(jobs.size(), c.numJobs + 1);
        std::size_t totalCost = 0;
        for (const Job* job : jobs)
            totalCost += job == kernel->getPostJob() ? 0 : job->getCostEstimate();
        EXPECT_EQ(totalCost, c.numItems);
        EXPECT_EQ(kernel->getPostJob()->getNumDependencies(), c.numJobs + 1);
    }
}

TEST_F(KernelTest, WithoutWorkGoesStraightFromDispatchToPost) {
    useThreads(4);
    const ref_ptr<CpuKernel> kernel = recorder(300);
    kernel->execute();
    // 300 / (4 * 4) rounds up to 32 and is raised to the minimum of 128, which gives ranges of
    // 128, 128 and 44 items.
    EXPECT_EQ(takeRanges().size(), 3U);

    auto* items = dynamic_cast<ArrayParameter*>(kernel->getParameters()[0].get());
    items->getBuffer()->resize(0, true);
    kernel->execute();
    EXPECT_TRUE(takeRanges().empty());
    // A run without work leaves the number from the last run that had some, so 3 does not mean
    // that ranges ran this time.
    EXPECT_EQ(kernel->getLastNumJobs(), 3U);
    EXPECT_THAT(kernel->getDispatchJob()->getChildDependencies(), ElementsAre(kernel->getPostJob()));

    // An unbound splitting parameter, and none at all, mean no work.
    items->unbind();
    EXPECT_EQ(kernel->getNumWorkItems(), 0U);
    kernel->execute();
    kernel->setSplittingParameter(nullptr);
    EXPECT_EQ(kernel->getNumWorkItems(), 0U);
    kernel->execute();
    EXPECT_TRUE(takeRanges().empty());
}

TEST_F(KernelTest, FollowsItsBufferFromRunToRun) {
    useThreads(8);
    // Made for more items than the longest run below, since the callback indexes the counts by
    // item and they do not grow with the buffer.
    const ref_ptr<CpuKernel> kernel = recorder(200000);
    auto* items = dynamic_cast<ArrayParameter*>(kernel->getParameters()[0].get());
    const ref_ptr<vyrData::Buffer> own = items->getBuffer();
    const ref_ptr<vyrData::Buffer> other = column("other", 70000)->getBuffer();
    // With 8 threads these runs need 3, 37, 1, 32 and 49 jobs, so the linked jobs have to grow and
    // shrink by turns. For 70000 items the size is 2188 rounded up to 2192, and 31 full jobs leave
    // a short one.
    const std::pair<vyrData::Buffer*, std::size_t> runs[] = {
        {own, 300}, {own, 150000}, {own, 17}, {other, 70000}, {own, 199999}};
    for (const auto& [buffer, numItems] : runs) {
        SCOPED_TRACE(testing::Message() << numItems << " items");
        if (buffer == own)
            own->resize(numItems, true);
        items->bind(buffer);
        for (std::atomic<int>& count : m_visits)
            count = 0;
        kernel->execute();
        EXPECT_EQ(takeRanges().size(), kernel->getLastNumJobs());
        EXPECT_TRUE(firstItemsVisitedOnce(numItems));

        // The jobs that an earlier run made cost what their new ranges hold.
        std::size_t totalCost = 0;
        for (const Job* job : kernel->getDispatchJob()->getChildDependencies())
            totalCost += job == kernel->getPostJob() ? 0 : job->getCostEstimate();
        EXPECT_EQ(totalCost, numItems);
    }
}

// A run like the last one keeps the range jobs as they are linked, unless something has changed their links since.
TEST_F(KernelTest, LinksItsRangesAnewWhenTheirLinksHaveChanged) {
    useThreads(4);
    Job outside;
    const std::pair<const char*, std::function<void(CpuKernel&)>> changes[] = {
        {"nothing", [](CpuKernel&) {}},
        {"all jobs removed", [](CpuKernel& kernel) { kernel.removeAllJobs(); }},
        {"a job added", [&](CpuKernel& kernel) { kernel.addJob(&outside); }},
        {"a link into Post", [&](CpuKernel& kernel) { kernel.getPostJob()->addDependency(&outside); }},
        {"a target thread", [](CpuKernel& kernel) { kernel.setTargetThread(Thread::getThread(2)); }},
    };
    for (const auto& [change, make] : changes) {
        SCOPED_TRACE(change);
        const ref_ptr<CpuKernel> kernel = recorder(10000);
        // The first run makes the links that the change then disturbs; the second has to put them
        // right.
        kernel->execute();
        (void)takeRanges();
        make(*kernel);
        std::set<Thread*> threads;
        for (std::atomic<int>& count : m_visits)
            count = 0;
        kernel->execute();

        EXPECT_EQ(takeRanges().size(), 16U);
        EXPECT_TRUE(eachItemVisitedOnce());
        // These are the 16 range jobs and the link between Dispatch and Post. The outside job that
        // two of the changes link in must be gone again, or a count would exceed 17.
        EXPECT_EQ(kernel->getDispatchJob()->getChildDependencies().size(), 17U);
        EXPECT_EQ(kernel->getPostJob()->getNumDependencies(), 17U);
        for (const Job* job : kernel->getDispatchJob()->getChildDependencies())
            if (job != kernel->getPostJob())
                threads.insert(job->getAssignedThread());
        if (kernel->getTargetThread()) {
            EXPECT_THAT(threads, ElementsAre(kernel->getTargetThread()));
        }
    }
}

TEST_F(KernelTest, WithSerialDispatchMakesOneRangeOfAllItems) {
    useThreads(4);
    const ref_ptr<CpuKernel> kernel = recorder(100000);
    kernel->setParallelDispatch(false);
    kernel->execute();
    // The maximum job size does not apply here: split in parallel, these items would make 25 jobs
    // of at most 4096.
    EXPECT_THAT(takeRanges(), ElementsAre(IndexRange(0, 100000)));
    EXPECT_EQ(kernel->getLastNumJobs(), 1U);
    EXPECT_TRUE(eachItemVisitedOnce());
}

TEST_F(KernelTest, PinsItsRangeJobsToItsThread) {
    useThreads(4);
    std::mutex lock;
    std::set<Thread*> threads;
    const ref_ptr<CpuKernel> kernel = new CpuKernel("pinned", [&](IndexRange) {
        const std::lock_guard guard(lock);
        threads.insert(Thread::getCurrentThread());
    });
    kernel->addParameter(column("items", 10000));
    kernel->setTargetThread(Thread::getThread(2));
    kernel->execute();
    // Pinning does not change the split: the size still counts all 4 threads, so 10000 items make
    // 16 jobs, though one thread runs them all.
    EXPECT_EQ(kernel->getLastNumJobs(), 16U);
    EXPECT_THAT(threads, ElementsAre(Thread::getThread(2)));
}

TEST_F(KernelTest, SplitsTheFirstArrayParameterThatItHas) {
    const ref_ptr<CpuKernel> kernel = new CpuKernel("kernel", [](IndexRange) {});
    kernel->addParameter(new ScalarParameter("scale", vyrData::getFormat<double>(), Parameter::READ, "2"));
    EXPECT_EQ(kernel->getNumWorkItems(), 0U);
    const ref_ptr<ArrayParameter> first = column("first", 10), second = column("second", 20);
    kernel->addParameter(first);
    kernel->addParameter(second);
    kernel->addParameter(column("third", 30));
    EXPECT_EQ(kernel->getNumWorkItems(), 10U);

    // The second array does not split, so its removal changes nothing. Removing the first hands
    // the splitting on to the next array that is left, the third with 30 items.
    kernel->removeParameter(second);
    EXPECT_EQ(kernel->getNumWorkItems(), 10U);
    kernel->removeParameter(first);
    EXPECT_EQ(kernel->getNumWorkItems(), 30U);
    kernel->setSplittingParameter(first);
    EXPECT_EQ(kernel->getNumWorkItems(), 10U);

    // With no array parameter left, the last one still splits.
    const ref_ptr<CpuKernel> lone = new CpuKernel("lone", [](IndexRange) {});
    lone->addParameter(first);
    lone->removeParameter(first);
    EXPECT_EQ(lone->getNumWorkItems(), 10U);
}

TEST_F(KernelTest, WithAPlainCallbackRunsItAsItsWork) {
    int numCalls = 0;
    const ref_ptr<CpuKernel> kernel = new CpuKernel("plain", [&] { ++numCalls; });
    kernel->addParameter(column("items", 1000));
    kernel->execute();
    // A callback without an IndexRange is called once for all 1000 items, and no range job is
    // made.
    EXPECT_EQ(numCalls, 1);
    EXPECT_FALSE(kernel->getRangeDispatch());
    EXPECT_EQ(kernel->getLastNumJobs(), 0U);
    EXPECT_EQ(kernel->getComputeTime(), -1.0f);
}

TEST_F(KernelTest, HasItsSplittingValuesAsChildren) {
    const ref_ptr<CpuKernel> kernel = new CpuKernel("kernel", [](IndexRange) {});
    EXPECT_EQ(kernel->getModel(), Kernel::ClassModel());
    EXPECT_TRUE(kernel->hasParallelDispatch());
    // Each value is raised by one through its resource and read back through the getter, which
    // shows that both reach the same number.
    const std::pair<const char*, std::uint64_t> values[] = {
        {"numJobsPerThread", 4}, {"minJobSize", 128}, {"maxJobSize", 4096}, {"costPerElement", 1}};
    for (const auto& [name, initial] : values) {
        auto& value = dynamic_cast<Value<std::uint64_t>&>(*kernel->getResource(name));
        EXPECT_EQ(value.get(), initial) << name;
        value.set(initial + 1);
    }
    EXPECT_EQ(kernel->getNumJobsPerThread(), 5U);
    EXPECT_EQ(kernel->getMinJobSize(), 129U);
    EXPECT_EQ(kernel->getMaxJobSize(), 4097U);
    EXPECT_EQ(kernel->getCostPerElement(), 2U);
}

// The columns are read through plain pointers, and a run that repeats the last one allocates nothing.
TEST_F(KernelTest, RunsWithoutAllocatingOnceItsJobsAreMade) {
    useThreads(8);
    const ref_ptr<ArrayParameter> values = column("values", 50000);
    // Too large a callback to be copied without an allocation.
    const std::array<std::uint32_t, 8> steps = {1, 2, 3, 4, 5, 6, 7, 8};
    const ref_ptr<CpuKernel> kernel = new CpuKernel("increment", [&values, steps](IndexRange range) {
        // The ranges of a run do not overlap, so the jobs can write their rows without a lock.
        auto* rows = static_cast<std::uint32_t*>(values->ptr());
        for (std::size_t row = range.begin(); row != range.end(); ++row)
            rows[row] += steps[row % steps.size()];
    });
    kernel->addParameter(values);
    EXPECT_EQ(allocationsOnceWarm(kernel), 0U);
    const auto* rows = static_cast<const std::uint32_t*>(values->getBuffer()->getCpuBuffer()->ptr());
    // This counts on 23 runs in allocationsOnceWarm() and on rows that start at zero. Row 9 takes
    // the step at 9 % 8 = 1, which is 2, and so ends at 46.
    for (std::size_t row = 0; row < 50000; ++row)
        ASSERT_EQ(rows[row], 23 * steps[row % steps.size()]) << row;
}

} // namespace
} // namespace vyr
