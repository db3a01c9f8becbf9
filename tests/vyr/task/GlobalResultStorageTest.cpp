/*
 * Lets the jobs of a kernel add bodies to an EntityStorage through a GlobalResultStorage and
 * checks the rows that arrive. Preparing a run opens a range of free rows behind the existing
 * ones, jobs allocate blocks in it and fill the columns, and the commit makes the rows that were
 * handed out part of the storage. A column is reached by an index that follows the order in which
 * the kernel's writing parameters were added. One test leaves prepare and commit to RunWith around
 * a real execution, while the others call the result directly.
 */
#include <vyr/parameter/ArrayParameter.h>
#include <vyr/scheduler/Thread.h>
#include <vyr/task/CpuKernel.h>
#include <vyr/task/GlobalResult.h>

#include "support/LogCapture.h"
#include "vyr/task/RunWith.h"
#include "vyrData/entity/Bodies.h"

#include <algorithm>

namespace vyr {
namespace {

using Vec3 = Vec3T<double>;
using Allocator = GlobalResult::Allocator;

class GlobalResultStorageTest : public vyrData::test::BodyTest {
protected:
    // Returns to one thread, so the eight of one test do not carry over to the next.
    ~GlobalResultStorageTest() override { setNumThreads(1); }

    /// A parameter of the kernel that writes the column.
    ArrayParameter* writer(vyrData::EntityStorage* storage, const vyrData::Attribute* attribute) {
        // m_kernel has to be set before this is called. The order of the calls matters too: the
        // first column written becomes getData(0), the second getData(1).
        vyrData::Buffer* column = storage->getBuffer(attribute);
        auto* parameter = new ArrayParameter(attribute->getName(), column->getFormat(), Parameter::WRITE, column);
        m_kernel->addParameter(parameter);
        return parameter;
    }

    /// Each work item adds as many bodies as its number says, at that height and named after it.
    void addBodies(GlobalResultStorage& result, IndexRange items) {
        // The whole range is counted first, so that one allocate covers it: items 3 to 7 ask for 3
        // + 4 + 0 + 1 + 2 = 10 rows.
        std::size_t count = 0;
        for (std::size_t item = items.begin(); item != items.end(); ++item)
            count += item % 5;
        for (;;) {
            // Fetched anew for each try, because an allocator that has overflowed hands out
            // nothing more.
            Allocator* allocator = result.getActiveAllocator();
            try {
                // When this throws, nothing has been written yet, so a repeated try leaves no
                // duplicates.
                std::size_t row = allocator->allocate(count);
                for (std::size_t item = items.begin(); item != items.end(); ++item) {
                    for (std::size_t copy = 0; copy < item % 5; ++copy, ++row) {
                        allocator->getData<Vec3>(0)[row] = Vec3(0, static_cast<double>(item), 0);
                        allocator->getData<VyrString>(1)[row] = std::string(NOBODY) + std::to_string(item);
                    }
                }
                return;
            } catch (const GlobalResultOverflowException&) {
                ++m_numOverflows;
            }
        }
    }

    // Set by each test, before it calls writer.
    ref_ptr<CpuKernel> m_kernel;
    // Atomic because the jobs count their overflows concurrently.
    std::atomic<int> m_numOverflows = 0;
};

TEST_F(GlobalResultStorageTest, AddsInstancesFromManyJobsAfterTheEarlierOnes) {
    setNumThreads(8);
    const ref_ptr<vyrData::EntityStorage> bodies = makeStorage(4);
    // These bodies must keep their rows, masses and labels while the storage grows behind them.
    for (int index = 0; index < 3; ++index) {
        const std::size_t id = bodies->createInstance().getId();
        put<double>(bodies.get(), m_mass, id, 10.0 + index);
        put<VyrString>(bodies.get(), m_label, id, "early");
    }

    constexpr std::size_t NUM_ITEMS = 5000;
    // Its contents do not matter; its size gives the kernel the number of work items.
    const ref_ptr<vyrData::Buffer> items = new vyrData::Buffer("items", vyrData::getFormat<std::uint32_t>(), nullptr);
    items->resize(NUM_ITEMS, true);
    // The kernel's function needs the result and the result needs the kernel, so the function
    // captures this pointer, which is set before the kernel runs.
    GlobalResultStorage* result = nullptr;
    m_kernel = new CpuKernel("spawn", [&](IndexRange range) { addBodies(*result, range); });
    // Small jobs make many threads compete for rows and run into the end together.
    m_kernel->setMinJobSize(16);
    m_kernel->addParameter(new ArrayParameter("items", items->getFormat(), Parameter::READ, items.get()));
    writer(bodies.get(), m_position);
    writer(bodies.get(), m_label);
    const ref_ptr<GlobalResultStorage> holder = new GlobalResultStorage(
        m_kernel, new Pointer<vyrData::EntityStorage>("bodies", bodies.get()), nullptr, false, false);
    result = holder.get();
    const test::RunWith hooks(m_kernel.get(), result);

    m_kernel->execute();
    // One for the position and one for the label; the items are read and do not count.
    EXPECT_EQ(result->getLocatedParameters().size(), 2U);
    // The storage starts with room for 4 while 10000 rows are coming, so it has to grow several
    // times.
    EXPECT_GE(m_numOverflows, 3);

    std::vector<std::size_t> expected;
    // Item 0 gives no entry, item 7 gives two. Each five items add 10, so 5000 items add 10000.
    for (std::size_t item = 0; item < NUM_ITEMS; ++item)
        expected.insert(expected.end(), item % 5, item);
    ASSERT_EQ(bodies->size(), 3 + expected.size());
    bodies->verifyConsistency();
    std::vector<std::size_t> found;
    for (std::size_t row = 0; row < bodies->size(); ++row) {
        const std::size_t id = bodies->indexToId(row);
        // The first three rows are the early bodies, in the order of their creation.
        if (row < 3) {
            EXPECT_EQ(at<double>(bodies.get(), m_mass, id), 10.0 + static_cast<double>(row));
            EXPECT_EQ(at<VyrString>(bodies.get(), m_label, id), "early");
            continue;
        }
        // The height is the item's number, which ties the position to the label in the same row.
        const auto item = static_cast<std::size_t>(at<Vec3>(bodies.get(), m_position, id)[1]);
        found.push_back(item);
        ASSERT_EQ(at<VyrString>(bodies.get(), m_label, id), std::string(NOBODY) + std::to_string(item));
        ASSERT_EQ(at<double>(bodies.get(), m_mass, id), 1.0) << "the column that no job writes has its default";
    }
    // Jobs take their blocks in any order, so only the sorted lists can be compared.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
}

TEST_F(GlobalResultStorageTest, KeepsWithinTheRoomOfAStorageThatRefusesTheHint) {
    const ref_ptr<vyrData::EntityStorage> bodies = makeStorage(4);
    bodies->createInstance();
    m_kernel = new CpuKernel("spawn", [](IndexRange) {});
    writer(bodies.get(), m_position);
    const ref_ptr<GlobalResultStorage> result =
        new GlobalResultStorage(m_kernel, new Pointer<vyrData::EntityStorage>("bodies", bodies.get()),
                                new Value<std::uint64_t>("hint", std::uint64_t(1) << 61), false, false);
    const test::ErrorsDoNotThrow errorsDoNotThrow;
    test::LogCapture log(Notify::NOTIFY_ERROR);
    result->prepare();
    EXPECT_THAT(log.take(), testing::HasSubstr("Body: Can not hold 2305843009213693952 instances of "));
    // Row 0 is taken and the storage has room for 4, so rows 1 to 3 are free.
    EXPECT_EQ(result->getActiveAllocator()->range(), IndexRange(1, 4));
    result->getActiveAllocator()->getData<Vec3>(0)[result->getActiveAllocator()->allocate(1)] = Vec3(0, 7, 0);
    result->commit();
    // Of the three free rows just the one handed out becomes a body.
    ASSERT_EQ(bodies->size(), 2u);
    EXPECT_EQ(at<Vec3>(bodies.get(), m_position, bodies->indexToId(1)), Vec3(0, 7, 0));
    bodies->verifyConsistency();
}

TEST_F(GlobalResultStorageTest, WithoutAStorageIsAnError) {
    m_kernel = new CpuKernel("spawn", [](IndexRange) {});
    const ref_ptr<GlobalResultStorage> result = new GlobalResultStorage(
        m_kernel, new Pointer<vyrData::EntityStorage>("bodies", "@nowhere"), nullptr, false, false);
    // The name comes from the path, without its leading @.
    EXPECT_EQ(result->getName(), "GlobalResult(nowhere)");
    EXPECT_EQ(test::failureOf([&] { result->prepare(); }), "GlobalResult(nowhere): there is no storage\n");

    // When the code runs on, the jobs are refused.
    const test::ErrorsDoNotThrow quiet;
    const test::LogCapture log;
    result->prepare();
    // prepare has returned without throwing, so the refusal has to come from the allocator, as an
    // exception that does not depend on the setting for Errors.
    EXPECT_EQ(test::failureOf([&] { (void)result->getActiveAllocator()->allocate(1); }),
              "GlobalResult(nowhere): there is no storage");
}

} // namespace
} // namespace vyr
