/*
 * Runs tasks on the CPU device through enqueue and wait, beside tasks executed directly, with one
 * thread and with four. It also covers device lookup by type, the errors for unknown device types,
 * and slot reuse in a memory pool. The scheduling tests share the one CpuDevice instance, so each
 * ends by waiting until its queued work is done.
 */
#include <vyr/device/CpuDevice.h>
#include <vyr/device/DeviceGroup.h>

#include "support/Descriptions.h"
#include "support/LogCapture.h"
#include "support/Scheduling.h"

namespace vyr {
namespace {

using test::failureOf;
using testing::HasSubstr;

using Devices = test::SchedulerTest;

TEST_F(Devices, TheCpuRunsEnqueuedTasksBesideExecutedOnes) {
    CpuDevice* cpu = CpuDevice::instance();
    const auto enqueued = group({traced("a"), traced("b")});
    const ref_ptr<Task> failing = new Task("failing", [] { throw std::runtime_error("failed"); });
    const ref_ptr<Task> executed = new Task("executed");
    // Pinning a to the main thread while b is free to run elsewhere puts the order at risk; the
    // trace must still read "ab".
    enqueued->getSubtask("a")->setTargetThread(Thread::getMainThread());

    for (const int numThreads : {1, 4}) {
        useThreads(numThreads);
        for (int run = 0; run < 100; ++run) {
            cpu->enqueue(enqueued);
            cpu->enqueue(failing);
            cpu->wait(true);
            executed->execute();
            // The failure does not come out of wait(true) or the direct execution after it. It is
            // held until wait(false), which reports it once, so the later wait(false) has nothing
            // left to throw.
            ASSERT_EQ(failureOf([&] { cpu->wait(false); }), "failed");
            executed->execute();
            cpu->wait(false);
            ASSERT_EQ(takeTrace(), "ab");
        }
    }
}

TEST_F(Devices, AnEnqueuedTaskIsNotMistakenForTheExecutionAroundIt) {
    CpuDevice* cpu = CpuDevice::instance();
    const ref_ptr<Task> background = new Task("background");
    const auto around = group({new Task("start", [&] { cpu->enqueue(background); }), traced("a"), traced("b")});
    around->setTargetThread(Thread::getMainThread());
    for (const int numThreads : {1, 4}) {
        useThreads(numThreads);
        EXPECT_EQ(traceOf(around), "ab");
        background->execute();
        cpu->wait();
    }

    // The workers are back for a job that is queued on its own.
    Job loose([] {}, 1);
    // The waiter is attached before the job enters the pool. If no worker took up the job after
    // the enqueue and wait above, waiter.wait() would hang.
    WaitJob waiter(&loose);
    cpu->enqueue(background);
    cpu->wait();
    JobPool::instance()->addJob(&loose);
    waiter.wait();
    useThreads(1);

    cpu->enqueue(background);
    // An enqueued task counts as running until it has been waited for, even with a single thread,
    // so the thread count cannot change before the wait below.
    EXPECT_THAT(failureOf([] { setNumThreads(2); }), HasSubstr("while a task is running"));
    cpu->wait();
}

TEST_F(Devices, AGroupKnowsItsFirstPrimaryByType) {
    const ref_ptr<DeviceGroup> devices = new DeviceGroup("devices", CpuDevice::instance());
    devices->setPrimaryDevice(nullptr);
    EXPECT_EQ(devices->getOrCreateDevice(Device::CPU), CpuDevice::instance());
    EXPECT_EQ(devices->getOrCreateDevice(Device::OPENGL), nullptr);
    EXPECT_THAT(failureOf([&] { devices->setTypeFormat("Real", "3bit"); }), HasSubstr("No format named 'Real:3bit'"));
}

TEST_F(Devices, OfNoKnownTypeAreNotLoaded) {
    const test::StreamCapture errors(std::cerr);
    TiXmlElement element("Device");
    EXPECT_THAT(failureOf([&] { (void)Object::load(&element, nullptr); }), HasSubstr("Device must specify a type"));
    element.SetAttribute("type", "Abacus");
    EXPECT_THAT(failureOf([&] { (void)Object::load(&element, nullptr); }), HasSubstr("Unknown device type 'Abacus'"));
}

TEST(MemoryPool, ReusesSlotsAndDestroysWhatIsStillOut) {
    const auto token = std::make_shared<int>();
    MemoryPool<std::shared_ptr<int>> pool;
    std::vector<std::shared_ptr<int>*> objects;
    for (int i = 0; i < 500; ++i)
        *objects.emplace_back(pool.allocateObject()) = token;
    for (std::size_t i = 0; i < objects.size(); i += 2) {
        std::destroy_at(objects[i]);
        pool.deallocateObject(objects[i]);
    }
    // The slot freed last is handed out first: 498 is the highest even index. Of 500 objects 250
    // were freed, and this one makes 251.
    EXPECT_EQ(pool.allocateObject(), objects[498]);
    EXPECT_EQ(pool.getNumObjects(), 251u);

    // Clearing must run the destructors of the 250 objects that still share the token, or its
    // count would stay at 251. The pool can be used again afterwards.
    pool.clear();
    EXPECT_EQ(token.use_count(), 1);
    *pool.allocateObject() = token;
}

} // namespace
} // namespace vyr
