/*
 * Checks how the CPU copy and the device copy of a Buffer take turns on one storage through a
 * ShareHandle. The bridge used here moves nothing and writes down its calls, so a test can tell a
 * hand-over from a copy, which shows in the row counters of the ForeignDevice. The bridge is
 * registered before the copies that share a handle are made. From then on commit() marks a copy as
 * the newest and update() makes the other catch up.
 */
#include <vyr/device/CpuDevice.h>
#include <vyrData/Buffer.h>
#include <vyrData/ShareHandle.h>

#include "vyrData/ForeignDevice.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace vyrData {
namespace {

using test::ForeignDevice;
using vyr::Device;
using vyr::ref_ptr;

/// Notes each hand-over.
class LoggingBridge : public ShareBridge {
public:
    void reinit(DeviceBuffer* first, DeviceBuffer* second) override { calls.push_back({"reinit", first, second}); }
    void activate(DeviceBuffer* next, DeviceBuffer* previous) override {
        calls.push_back({"activate", next, previous});
    }

    // Compares the text and the two addresses, so a recorded call matches when it names the very
    // same buffers in the same order.
    struct Call {
        std::string what;
        DeviceBuffer* first;
        DeviceBuffer* second;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
};

/// Only these tests share storage between the CPU and a graphics device; the other tests use a remote one.
TEST(ShareHandles, HandTheStorageOverInsteadOfCopying) {
    const ref_ptr<ForeignDevice> graphics = new ForeignDevice(Device::OPENGL, Device::LITTLE_ENDIAN_ORDER);
    const ref_ptr<Buffer> buffer = new Buffer("rows", getFormat("Real:32bit"), nullptr);
    buffer->resize(4, true);
    CpuBuffer* cpu = buffer->getCpuBuffer();
    DeviceBuffer* shared = buffer->getDeviceBuffer(graphics);
    // Depends on no bridge for OpenGL and the CPU having been registered earlier in the process.
    EXPECT_FALSE(ShareHandle::hasBridge(cpu, shared));
    EXPECT_EQ(shared->getShareHandle(), nullptr);

    const ref_ptr<LoggingBridge> bridge = new LoggingBridge;
    ShareHandle::registerBridge(Device::OPENGL, Device::CPU, bridge);
    EXPECT_TRUE(ShareHandle::hasBridge(cpu, shared));
    EXPECT_TRUE(ShareHandle::hasBridge(shared, cpu));

    // A second Buffer, because the copies of the first were made before the bridge was there.
    const ref_ptr<Buffer> joined = new Buffer("joined", getFormat("Real:32bit"), nullptr);
    joined->resize(4, true);
    CpuBuffer* host = joined->getCpuBuffer();
    DeviceBuffer* device = joined->getDeviceBuffer(graphics);
    ShareHandle* handle = host->getShareHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(device->getShareHandle(), handle);
    EXPECT_EQ(handle->getBuffers().size(), 2u);

    host->commit();
    device->update();
    host->update();
    EXPECT_EQ(bridge->calls.size(), 0u) << "nothing to hand over before a member is active";
    EXPECT_EQ(handle->getActiveBuffer(), device);

    // The device is active and now has the newest rows, so the host's update() has a member to
    // take the storage from: one activate call, with the row counters still at zero.
    device->commit();
    host->update();
    EXPECT_EQ(handle->getActiveBuffer(), host);
    EXPECT_EQ(bridge->calls, (std::vector<LoggingBridge::Call>{{"activate", host, device}}));
    EXPECT_EQ(graphics->rowsSent + graphics->rowsReceived, 0u);

    handle->reinit();
    EXPECT_EQ(bridge->calls.back(), (LoggingBridge::Call{"reinit", device, host})) << "in the order they joined";

    // The host is the active member when it leaves, and the device that remains is not promoted in
    // its place. The extra reference keeps the handle usable for these checks.
    const ref_ptr<ShareHandle> keep = handle;
    joined->unregisterDeviceBuffer(host);
    joined->removeObject(host);
    EXPECT_EQ(handle->getBuffers().size(), 1u);
    EXPECT_EQ(handle->getActiveBuffer(), nullptr);
}

TEST(ShareHandles, LetTheActiveMemberCatchUpWithRowsWrittenBesideTheStorage) {
    const ref_ptr<ForeignDevice> graphics = new ForeignDevice(Device::OPENGL, Device::LITTLE_ENDIAN_ORDER);
    const ref_ptr<LoggingBridge> bridge = new LoggingBridge;
    ShareHandle::registerBridge(Device::OPENGL, Device::CPU, bridge);
    const ref_ptr<Buffer> buffer = new Buffer("rows", getFormat("Real:32bit"), nullptr);
    buffer->resize(3, true);
    CpuBuffer* host = buffer->getCpuBuffer();
    auto* device = static_cast<ForeignDevice::Copy*>(buffer->getDeviceBuffer(graphics));
    host->commit();
    device->update();
    ASSERT_EQ(host->getShareHandle()->getActiveBuffer(), device);

    // The host is current but not active: what it writes and commits lies in its own rows.
    host->update();
    float* rows = static_cast<float*>(host->ptr());
    rows[0] = 1.5F;
    rows[1] = -2.0F;
    rows[2] = 8.25F;
    host->commit();
    device->update();
    EXPECT_EQ(host->getShareHandle()->getActiveBuffer(), device);
    EXPECT_TRUE(bridge->calls.empty());
    // Three rows in total, so the first update() moved none and the second copied the whole buffer
    // through sendData(). The device was active already, which left nothing for the bridge to do.
    EXPECT_EQ(graphics->rowsSent, 3u);
    std::array<float, 3> arrived{};
    std::memcpy(arrived.data(), device->row(0), sizeof(arrived));
    EXPECT_EQ(arrived, (std::array<float, 3>{1.5F, -2.0F, 8.25F}));
}

TEST(ShareHandles, SurviveARemovalBeforeAnyoneCountsThem) {
    const ref_ptr<Buffer> buffer = new Buffer("rows", getFormat("Real"), nullptr);
    CpuBuffer* stranger = buffer->getCpuBuffer();
    auto* handle = new ShareHandle;
    // The handle has no references yet. If removeBuffer() took and dropped one of its own, the
    // handle would be deleted and the next line would count a dead object.
    handle->removeBuffer(stranger);
    const ref_ptr<ShareHandle> counted = handle;
    EXPECT_TRUE(counted->getBuffers().empty());
    EXPECT_EQ(stranger->getShareHandle(), nullptr);
}

} // namespace
} // namespace vyrData
