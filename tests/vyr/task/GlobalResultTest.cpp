/*
 * Checks how jobs append blocks to one shared buffer that grows while they write. prepare guesses
 * a capacity and opens an allocator behind the rows to keep, allocate hands out blocks, and commit
 * gathers them in the target. A job that crosses the end makes the result grow and gets a
 * GlobalResultOverflowException, after which it must fetch the active allocator and try again,
 * while blocks handed out earlier stay valid. Some tests play the jobs by hand on one thread to
 * pin down numbers, others run a real kernel with RunWith to prepare and commit around it.
 * Failures to grow, uncommitted runs and elements that own memory are covered as well.
 */
#include <vyr/observer_ptr.h>
#include <vyr/parameter/ArrayParameter.h>
#include <vyr/task/CpuKernel.h>
#include <vyr/task/GlobalResult.h>
#include <vyrData/Buffer.h>
#include <vyrData/format/TypeOf.h>

#include "support/Descriptions.h"
#include "support/LogCapture.h"
#include "support/Scheduling.h"
#include "vyr/task/RunWith.h"

#include <algorithm>
#include <functional>
#include <future>
#include <numeric>

namespace vyr {
namespace {

using testing::ElementsAreArray;

// Holds a target buffer, a parameter that writes it and a kernel that does nothing, which is
// enough to create a result and drive it by hand. Tests that need real jobs make a second kernel.
class GlobalResultTest : public test::SchedulerTest {
protected:
    using Allocator = GlobalResult::Allocator;

    // The members have their initialisers below, and these have run by the time this body does.
    GlobalResultTest() { m_kernel->addParameter(m_target); }

    /// The rows of the result buffer.
    std::vector<std::uint32_t> results() const {
        // The cast holds for m_results, whose format is std::uint32_t.
        const auto* rows = static_cast<const std::uint32_t*>(m_results->getCpuBuffer()->ptr());
        return {rows, rows + m_results->size()};
    }

    // Replaces the contents. The resize comes before the pointer is taken, and the write stands
    // between update and commit, which bracket a change to the CPU copy.
    void setResults(const std::vector<std::uint32_t>& values) {
        m_results->resize(values.size(), true);
        vyrData::CpuBuffer* cpu = m_results->getCpuBuffer();
        cpu->update();
        std::copy(values.begin(), values.end(), static_cast<std::uint32_t*>(cpu->ptr()));
        cpu->commit();
    }

    /// Writes the values into a block of their own, and tries again for as long as the result grows meanwhile.
    template <typename T>
    static std::size_t append(GlobalResult& result, const std::vector<T>& values) {
        // The count that is returned tells how often the result had to grow first; 0 means that
        // the block fitted at once.
        for (std::size_t numOverflows = 0;; ++numOverflows) {
            Allocator* allocator = result.getActiveAllocator();
            try {
                // Allocating comes before writing, so a failed try leaves nothing behind.
                // Exceptions of another type leave the loop, which keeps a result that can not
                // grow from being tried forever.
                const std::size_t first = allocator->allocate(values.size());
                std::copy(values.begin(), values.end(), allocator->getData<T>() + first);
                return numOverflows;
            } catch (const GlobalResultOverflowException& overflow) {
                EXPECT_STREQ(overflow.what(), "GlobalResultOverflowException");
            }
        }
    }

    // Lets a call pass a plain list such as {7, 8}, from which the template could not deduce its
    // type.
    static std::size_t append(GlobalResult& result, const std::vector<std::uint32_t>& values) {
        return append<std::uint32_t>(result, values);
    }

    /// Gives the kernel that many work items, to split before the parameters that follow.
    static void addItems(CpuKernel* kernel, std::size_t numItems) {
        const ref_ptr<vyrData::Buffer> items =
            new vyrData::Buffer("items", vyrData::getFormat<std::uint32_t>(), nullptr);
        items->resize(numItems, true);
        kernel->addParameter(new ArrayParameter("items", items->getFormat(), Parameter::READ, items.get()));
    }

    // Stands before m_target, whose initialiser reads its format and address.
    const ref_ptr<vyrData::Buffer> m_results =
        new vyrData::Buffer("results", vyrData::getFormat<std::uint32_t>(), nullptr);
    const ref_ptr<ArrayParameter> m_target =
        new ArrayParameter("results", m_results->getFormat(), Parameter::WRITE, m_results.get());
    const ref_ptr<CpuKernel> m_kernel = new CpuKernel("kernel", [](IndexRange) {});
    // Not a multiple of 64, so that the rounding of the guess shows: 100 becomes 128.
    const ref_ptr<Value<std::uint64_t>> m_hint = new Value<std::uint64_t>("hint", 100);
};

TEST_F(GlobalResultTest, GrowsOnceForTheJobThatCrossesTheEnd) {
    const ref_ptr<GlobalResultBuffer> result = new GlobalResultBuffer(m_kernel, m_target, m_hint, true, false);
    EXPECT_EQ(result->getResource("hint"), m_hint);
    // This target is named by a path and has no buffer, and the name of the result shows the path.
    const ref_ptr<ArrayParameter> elsewhere =
        new ArrayParameter("contacts", m_results->getFormat(), Parameter::WRITE, Path("scene.contacts"));
    EXPECT_EQ(ref_ptr(new GlobalResultBuffer(m_kernel, elsewhere, nullptr, false, false))->getName(),
              "GlobalResult(scene.contacts)");

    // The guess is the largest of the hint, the smoothed counts and the size, in multiples of 64.
    result->prepare();
    EXPECT_EQ(result->getCapacity(), 128U);
    Allocator* first = result->getActiveAllocator();
    EXPECT_EQ(first->range(), IndexRange(0, 128));
    EXPECT_EQ(first->allocate(100), 0U);
    // 120 of the 128 rows are now handed out.
    EXPECT_EQ(first->allocate(20), 100U);

    // 10 more cross the end: 128 * 1.2 + 2 * 2 = 157.6 rounds up to 192.
    EXPECT_THROW((void)first->allocate(10), GlobalResultOverflowException);
    // The closed allocator shrinks to what it gave away; its 8 unused rows pass to the next one.
    EXPECT_EQ(first->range(), IndexRange(0, 120));
    EXPECT_EQ(result->getCapacity(), 192U);
    // 5 rows would have fitted into those 8, but a closed allocator hands out nothing, or two
    // blocks could share a row.
    EXPECT_THROW((void)first->allocate(5), GlobalResultOverflowException);

    Allocator* second = result->getActiveAllocator();
    // The old allocator stays as it is, since jobs may still be writing to its blocks.
    ASSERT_NE(second, first);
    // Continues right behind row 119, so the rows have no gap although they lie in two storages.
    EXPECT_EQ(second->range(), IndexRange(120, 192));
    EXPECT_EQ(second->allocate(10), 120U);

    // The first blocks are written after the storage has been replaced, into the storage that they were handed out in.
    std::iota(first->getData<std::uint32_t>(), first->getData<std::uint32_t>() + 120, 0);
    std::iota(second->getData<std::uint32_t>() + 120, second->getData<std::uint32_t>() + 130, 120);
    // Brings the 120 rows of the first storage and the 10 of the second together in the buffer.
    result->commit();
    std::vector<std::uint32_t> expected(130);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(results(), expected);
    EXPECT_GE(m_results->capacity(), 192U);
    // The next run starts from the first allocator again.
    EXPECT_EQ(result->getActiveAllocator(), first);

    // Without an overflow, the result takes the count of what was handed out.
    result->prepare();
    EXPECT_EQ(result->getCapacity(), 192U);
    // The 130 committed rows are kept, and new blocks go behind them.
    EXPECT_EQ(first->range(), IndexRange(130, 192));
    EXPECT_EQ(append(*result, {7, 8}), 0U);
    result->commit();
    expected.insert(expected.end(), {7, 8});
    EXPECT_EQ(results(), expected);
}

// A hint comes from a description or a peer, and may ask for more than any process holds. The run then has the room
// that the buffer has, and grows as any other.
TEST_F(GlobalResultTest, KeepsWithinTheRoomOfABufferThatRefusesTheHint) {
    setResults({1, 2, 3});
    // 2305843009213693952 rows of 4 bytes would be 2^63 bytes.
    m_hint->set(std::uint64_t(1) << 61);
    const ref_ptr<GlobalResultBuffer> result = new GlobalResultBuffer(m_kernel, m_target, m_hint, false, false);
    const test::ErrorsDoNotThrow errorsDoNotThrow;
    test::LogCapture log(Notify::NOTIFY_ERROR);
    result->prepare();
    EXPECT_THAT(log.take(), testing::HasSubstr("results: Can not hold 2305843009213693952 rows of 4 bytes"));
    // The refused hint leaves the capacity as it was, and the three rows stay in front.
    EXPECT_EQ(result->getActiveAllocator()->range(), IndexRange(3, m_results->capacity()));
    std::vector<std::uint32_t> many(100);
    std::iota(many.begin(), many.end(), 4);
    // 100 rows do not fit into what is left behind the first three. One growth must be enough, so
    // the refused hint may not spoil later guesses.
    EXPECT_EQ(append(*result, many), 1U);
    result->commit();
    // The new values start at 4, so the whole is 1 to 103 in order.
    many.insert(many.begin(), {1, 2, 3});
    EXPECT_EQ(results(), many);
}

TEST_F(GlobalResultTest, AfterTheEarlierRowsKeepsThemThroughOverflows) {
    setResults({1, 2, 3});
    const ref_ptr<GlobalResultBuffer> result = new GlobalResultBuffer(m_kernel, m_target, nullptr, false, false);
    result->prepare();
    // 3 rows and no hint round up to 64.
    EXPECT_EQ(result->getCapacity(), 64U);

    std::vector<std::uint32_t> many(200);
    std::iota(many.begin(), many.end(), 10);
    // Takes row 3 and leaves 60 rows free.
    EXPECT_EQ(append(*result, {4}), 0U);
    // 204 rows are needed, 140 beyond the end: 64 * 1.2 + 2 * 140 = 356.8 rounds up to 384. The
    // next 200 need 404 rows and cross the end again.
    EXPECT_EQ(append(*result, many), 1U);
    EXPECT_EQ(append(*result, many), 1U);
    result->commit();

    std::vector<std::uint32_t> expected = {1, 2, 3, 4};
    for (int copy = 0; copy < 2; ++copy)
        std::copy(many.begin(), many.end(), std::back_inserter(expected));
    EXPECT_EQ(results(), expected);

    // With overwrite the results replace them.
    const ref_ptr<GlobalResultBuffer> replacing = new GlobalResultBuffer(m_kernel, m_target, nullptr, false, true);
    replacing->prepare();
    // Starting at row 0 is what makes the new rows replace the old ones.
    EXPECT_EQ(replacing->getActiveAllocator()->range().begin(), 0U);
    EXPECT_EQ(append(*replacing, {5, 6}), 0U);
    replacing->commit();
    EXPECT_EQ(results(), std::vector<std::uint32_t>({5, 6}));
}

TEST_F(GlobalResultTest, DropsTheElementsOfARunThatWasNotCommitted) {
    setResults({1, 2});
    const ref_ptr<GlobalResultBuffer> result = new GlobalResultBuffer(m_kernel, m_target, nullptr, false, false);
    result->prepare();
    // The overflow matters: by now the run has blocks in two storages, and both have to be given
    // up.
    EXPECT_EQ(append(*result, std::vector<std::uint32_t>(100, 9)), 1U);

    // What the earlier rows are given meanwhile stays.
    vyrData::CpuBuffer* cpu = m_results->getCpuBuffer();
    cpu->update();
    static_cast<std::uint32_t*>(cpu->ptr())[0] = 42;
    cpu->commit();

    result->prepare();
    // Still 2, so the hundred nines do not count as earlier rows.
    EXPECT_EQ(result->getActiveAllocator()->range().begin(), 2U);
    EXPECT_EQ(append(*result, {3}), 0U);
    result->commit();
    // The 42 shows that the second run took the rows as they were when it began, not from a copy
    // made when the first one grew.
    EXPECT_EQ(results(), std::vector<std::uint32_t>({42, 2, 3}));
}

// Without a buffer a run has no room, and the jobs that ask for some are refused, even once Errors do not throw.
TEST_F(GlobalResultTest, WithoutABufferRefusesTheJobs) {
    // A run with a buffer comes first, so the result must also notice that the buffer it knew has
    // gone.
    const ref_ptr<GlobalResultBuffer> result = new GlobalResultBuffer(m_kernel, m_target, m_hint, false, false);
    result->prepare();
    EXPECT_EQ(append(*result, {1}), 0U);
    result->commit();

    m_target->unbind();
    const test::ErrorsDoNotThrow quiet;
    test::LogCapture log;
    result->prepare();
    EXPECT_THAT(log.take(), testing::HasSubstr("GlobalResult(): the parameter 'results' has no buffer"));
    Allocator* allocator = result->getActiveAllocator();
    // An empty range, so that even a single row has to ask for growth.
    EXPECT_EQ(allocator->range(), IndexRange(0, 0));
    const std::string refused = "GlobalResult(): the parameter 'results' has no buffer on the CPU";
    EXPECT_EQ(test::failureOf([&] { (void)allocator->allocate(1); }), refused);
    // The first job that asked was told the reason. Those that come later in the run are turned
    // away with the general message.
    EXPECT_EQ(test::failureOf([&] { (void)allocator->allocate(1); }), "GlobalResult(): Could not grow");
}

// Blocks that no run committed go with the result, and a destructor must not let an exception out.
TEST_F(GlobalResultTest, ReportsWhatAListenerThrowsWhenItGoesWithBlocksUncommitted) {
    ref_ptr<GlobalResultBuffer> result = new GlobalResultBuffer(m_kernel, m_target, nullptr, false, false);
    result->prepare();
    // Leaves a grown storage behind that no commit follows, so the destructor has work to do on
    // the buffer.
    EXPECT_EQ(append(*result, std::vector<std::uint32_t>(100, 9)), 1U);
    const Callback1<vyrData::DeviceBuffer*> fails = [](vyrData::DeviceBuffer*) {
        throw std::runtime_error("The listener failed");
    };
    m_results->getCpuBuffer()->getReallocationEvent().addCallback(&fails);
    test::LogCapture log(Notify::NOTIFY_ERROR);
    // Drops the last reference here and not at the end of the test, while the log is still
    // capturing.
    result = nullptr;
    EXPECT_THAT(log.take(), testing::HasSubstr("The listener failed"));
}

// The copy that grew is kept until the next run drops its old storage, also when its buffer has gone.
TEST_F(GlobalResultTest, HoldsTheCopiesThatItGrewUntilItIsDoneWithThem) {
    ref_ptr<vyrData::Buffer> first = new vyrData::Buffer("first", m_results->getFormat(), nullptr);
    const ref_ptr<ArrayParameter> target =
        new ArrayParameter("first", first->getFormat(), Parameter::WRITE, first.get());
    m_kernel->addParameter(target);
    const ref_ptr<GlobalResultBuffer> result = new GlobalResultBuffer(m_kernel, target, nullptr, false, false);
    result->prepare();
    EXPECT_EQ(append(*result, std::vector<std::uint32_t>(100, 9)), 1U);

    // An observer does not keep the buffer alive and turns null when it is deleted, so it shows
    // when the result lets go.
    const observer_ptr<vyrData::CpuBuffer> grown = first->getCpuBuffer();
    target->bind(m_results.get());
    // With the target bound elsewhere, this leaves the result as the holder of the grown copy.
    first = nullptr;
    EXPECT_NE(grown, nullptr);
    // Beginning a run is the point at which the old storage is dropped and its buffer may go.
    result->prepare();
    EXPECT_EQ(grown, nullptr);
    EXPECT_EQ(append(*result, {3}), 1U) << "the new target has no room yet";
    result->commit();
    EXPECT_EQ(results(), std::vector<std::uint32_t>({3}));
}

TEST_F(GlobalResultTest, LetsTheJobsGoWhenItCannotGrow) {
    // A result whose growth fails every time, after calling a hook in which the test can act while
    // the growth is under way.
    class Full : public GlobalResult {
    public:
        // Begins a run at once, so that there is an active allocator right after construction.
        explicit Full(Task* task) : GlobalResult(task, "full", nullptr, false, false) { restart(); }

        // No rows and no storage, so the first allocate has to grow.
        void restart() { beginRun(0, {}); }

        /// Called while the result grows.
        std::function<void()> m_growing = [] {};

    protected:
        // Called for the job that crosses the end. What it throws reaches that job, here as "No
        // room".
        void handleOverflow(std::size_t, VectorPOD<OverflowBuffer>&) override {
            m_growing();
            throw std::runtime_error("No room");
        }
    };
    const ref_ptr<Full> result = new Full(m_kernel);
    Allocator* allocator = result->getActiveAllocator();
    EXPECT_EQ(test::failureOf([&] { (void)allocator->allocate(1); }), "No room");
    // The failed growth has ended the run for everyone: this job does not reach handleOverflow
    // again.
    EXPECT_EQ(test::failureOf([&] { (void)allocator->allocate(1); }), "GlobalResult(full): Could not grow");
    // A growth that failed must not switch allocators.
    EXPECT_EQ(result->getActiveAllocator(), allocator);

    // In the next run a job that comes later waits again for the one that grows the result.
    result->restart();
    // Lives outside the hook on purpose. The future of std::async waits for its thread when
    // destroyed, and that thread waits for the growth to end, so a local one would block both.
    std::future<std::string> later;
    result->m_growing = [&] {
        later = std::async(std::launch::async, [&] { return test::failureOf([&] { (void)allocator->allocate(1); }); });
        // Still without an answer after 100 ms, so the second job neither fails early nor starts a
        // growth of its own.
        EXPECT_EQ(later.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    };
    EXPECT_EQ(test::failureOf([&] { (void)allocator->allocate(1); }), "No room");
    // The failure releases the waiting job, which would otherwise hang here.
    EXPECT_EQ(later.get(), "GlobalResult(full): Could not grow");
}

// Every work item adds as many elements as its number says, and the guess is far too small at first.
TEST_F(GlobalResultTest, TakesEveryElementOnceFromManyJobsThroughOverflows) {
    useThreads(8);
    const ref_ptr<Value<std::uint64_t>> hint = new Value<std::uint64_t>("hint", 0);
    const ref_ptr<GlobalResultBuffer> result = new GlobalResultBuffer(m_kernel, m_target, hint, false, false);
    constexpr std::size_t NUM_ITEMS = 20000;
    std::atomic<std::size_t> numOverflows = 0;
    const ref_ptr<CpuKernel> kernel = new CpuKernel("collide", [&](IndexRange range) {
        // Collects the elements of all its items first, so that a job needs one block and can
        // repeat it whole after an overflow.
        std::vector<std::uint32_t> found;
        for (std::size_t item = range.begin(); item != range.end(); ++item)
            found.insert(found.end(), item % 7, static_cast<std::uint32_t>(item));
        numOverflows += append(*result, found);
    });
    // Comes before the target is added, so that the kernel splits over the items and not over the
    // rows of the result.
    addItems(kernel, NUM_ITEMS);
    kernel->setMinJobSize(16);
    kernel->addParameter(m_target);
    const test::RunWith hooks(kernel.get(), result.get());

    std::vector<std::uint32_t> expected;
    // Seven items in a row add 0 + 1 + ... + 6 = 21 elements. The 20000 items make 2857 such
    // rounds and one item that adds none, 59997 in all.
    for (std::size_t item = 0; item < NUM_ITEMS; ++item)
        expected.insert(expected.end(), item % 7, static_cast<std::uint32_t>(item));
    setResults({});
    for (int run = 0; run < 3; ++run) {
        numOverflows = 0;
        kernel->execute();
        std::vector<std::uint32_t> found = results();
        // Without overwrite each run adds to the ones before: 59997, 119994, then 179991 rows.
        ASSERT_EQ(found.size(), (run + 1) * expected.size());
        // Keeps what the last run added. The order within a run depends on the threads, so it is
        // sorted before the comparison.
        found.erase(found.begin(), found.end() - static_cast<std::ptrdiff_t>(expected.size()));
        std::sort(found.begin(), found.end());
        ASSERT_EQ(found, expected) << "run " << run;
        // Later runs can profit from the capacity and the counts of the first, so how often they
        // overflow is left open.
        if (run == 0) {
            EXPECT_GE(numOverflows, 3U);
        }
    }
}

// Strings that own memory can not be moved by copying bytes: two rows would then share one
// allocation.
TEST_F(GlobalResultTest, MovesElementsThatOwnMemoryThroughTheirFormat) {
    const ref_ptr<vyrData::Buffer> names = new vyrData::Buffer("names", vyrData::getFormat<VyrString>(), nullptr);
    const ref_ptr<ArrayParameter> target =
        new ArrayParameter("names", names->getFormat(), Parameter::WRITE, names.get());
    m_kernel->addParameter(target);
    const ref_ptr<GlobalResultBuffer> result = new GlobalResultBuffer(m_kernel, target, nullptr, false, false);

    std::vector<VyrString> expected;
    for (int run = 0; run < 2; ++run) {
        result->prepare();
        // Five blocks of 40 make 200 rows a run, so the result grows with strings already in its
        // storage, and the second run also has to carry over the first 200.
        for (int block = 0; block < 5; ++block) {
            std::vector<VyrString> values;
            // The letters in front number 0, 20 or 40 in turn, which mixes short strings with long
            // ones.
            for (int index = 0; index < 40; ++index)
                values.push_back(VyrString(static_cast<std::size_t>(index % 3 * 20), 'a') + std::to_string(index));
            append(*result, values);
            expected.insert(expected.end(), values.begin(), values.end());
        }
        result->commit();
    }
    const auto* rows = static_cast<const VyrString*>(names->getCpuBuffer()->ptr());
    // One thread appends the blocks in sequence, so the order is compared too.
    EXPECT_THAT(std::vector<VyrString>(rows, rows + names->size()), ElementsAreArray(expected));
}

// The first job already finds no room, and the others write their strings while the storage is replaced.
TEST_F(GlobalResultTest, TakesOwningElementsFromManyJobsWithoutRoomAtFirst) {
    useThreads(8);
    const ref_ptr<vyrData::Buffer> names = new vyrData::Buffer("names", vyrData::getFormat<VyrString>(), nullptr);
    const ref_ptr<ArrayParameter> target =
        new ArrayParameter("names", names->getFormat(), Parameter::WRITE, names.get());
    // Overwrites, so the strings of the run before have to be released and each run ends with the
    // same set.
    const ref_ptr<GlobalResultBuffer> result = new GlobalResultBuffer(m_kernel, target, nullptr, false, true);
    // Long enough that the strings are costly to move and a torn or shared one would show in the
    // comparison.
    const auto name = [](std::size_t item) { return VyrString(40, 'x') + std::to_string(item); };
    const ref_ptr<CpuKernel> kernel = new CpuKernel("name", [&](IndexRange range) {
        std::vector<VyrString> found;
        for (std::size_t item = range.begin(); item != range.end(); ++item)
            found.insert(found.end(), item % 4, name(item));
        append(*result, found);
    });
    constexpr std::size_t NUM_ITEMS = 4000;
    addItems(kernel, NUM_ITEMS);
    kernel->setMinJobSize(16);
    kernel->addParameter(target);
    const test::RunWith hooks(kernel.get(), result.get());

    std::vector<VyrString> expected;
    // Four items in a row add 0 + 1 + 2 + 3 = 6 strings, so 4000 items add 6000.
    for (std::size_t item = 0; item < NUM_ITEMS; ++item)
        expected.insert(expected.end(), item % 4, name(item));
    std::sort(expected.begin(), expected.end());
    for (int run = 0; run < 3; ++run) {
        kernel->execute();
        const auto* rows = static_cast<const VyrString*>(names->getCpuBuffer()->ptr());
        std::vector<VyrString> found(rows, rows + names->size());
        std::sort(found.begin(), found.end());
        ASSERT_EQ(found, expected) << "run " << run;
    }
}

// Once the capacity fits, neither the kernel nor its result allocate.
TEST_F(GlobalResultTest, RunsWithoutAllocatingOnceTheCapacityFits) {
    useThreads(8);
    const ref_ptr<GlobalResultBuffer> result = new GlobalResultBuffer(m_kernel, m_target, nullptr, false, true);
    // Writes straight into the block, because append needs a vector, which would allocate in each
    // job.
    const ref_ptr<CpuKernel> kernel = new CpuKernel("copy", [&](IndexRange range) {
        for (;;) {
            Allocator* allocator = result->getActiveAllocator();
            try {
                auto* rows = allocator->getData<std::uint32_t>() + allocator->allocate(range.size());
                for (std::size_t item = range.begin(); item != range.end(); ++item)
                    *rows++ = static_cast<std::uint32_t>(item);
                return;
            } catch (const GlobalResultOverflowException&) {
            }
        }
    });
    addItems(kernel, 30000);
    kernel->addParameter(m_target);
    const test::RunWith hooks(kernel.get(), result.get());

    // Counts after warm-up runs, since the first ones still have to grow the buffer.
    EXPECT_EQ(allocationsOnceWarm(kernel), 0U);
    std::vector<std::uint32_t> found = results();
    std::sort(found.begin(), found.end());
    std::vector<std::uint32_t> expected(30000);
    // Each item wrote its own number once, and overwriting leaves a single run in the buffer, so
    // the sorted rows are 0 to 29999.
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(found, expected);
}

} // namespace
} // namespace vyr
