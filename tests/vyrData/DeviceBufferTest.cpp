/*
 * Tests the rows held by a single CpuBuffer: how it grows, which rows it fills, and how strings
 * and converted numbers keep their values when the block changes. A log installed as initializer
 * and reallocation listener records what growth does. Array views are then laid over the rows, the
 * CPU device copies rows in and out, and calls that are not supported are expected to end the
 * process.
 */
#include <vyr/device/CpuDevice.h>
#include <vyr/device/DeviceGroup.h>
#include <vyr/scheduler/SyncTag.h>
#include <vyrData/Array.h>
#include <vyrData/Buffer.h>
#include <vyrData/Channel.h>
#include <vyrData/CpuBuffer.h>

#include <gtest/gtest.h>

#include <string>

namespace vyrData {
namespace {

using vyr::IndexRangeT;
using vyr::ref_ptr;

/// A CPU buffer that records what its initializer was asked to fill.
class InitializerLog {
public:
    // The initializer captures this, so the buffer must not be resized once the log is gone.
    explicit InitializerLog(CpuBuffer* buffer) : m_buffer(buffer) {
        buffer->setInitializer([this](DeviceBuffer*, const IndexRangeT<std::size_t>& range) {
            m_ranges.push_back({range.begin(), range.end()});
        });
        buffer->getReallocationEvent().addCallback(&m_listener);
    }
    ~InitializerLog() { m_buffer->getReallocationEvent().removeCallback(&m_listener); }

    // Hands over the ranges and leaves the log empty, so each check covers only what happened
    // since the last one. A range is half-open: {10, 12} means rows 10 and 11.
    std::vector<std::pair<std::size_t, std::size_t>> takeRanges() { return std::exchange(m_ranges, {}); }
    int takeReallocations() { return std::exchange(m_reallocations, 0); }

private:
    CpuBuffer* m_buffer;
    std::vector<std::pair<std::size_t, std::size_t>> m_ranges;
    int m_reallocations = 0;
    const vyr::Callback1<DeviceBuffer*> m_listener = [this](DeviceBuffer*) { ++m_reallocations; };
};

TEST(CpuBuffers, GrowByHalfAgainAndFillOnlyTheRowsAdded) {
    const ref_ptr<CpuBuffer> buffer = new CpuBuffer(getFormat("Real:32bit"));
    InitializerLog log(buffer);
    using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

    buffer->resize(10, true);
    EXPECT_EQ(buffer->capacity(), 15u);
    EXPECT_EQ(buffer->size(), 10u);
    EXPECT_EQ(log.takeRanges(), (Ranges{{0, 10}}));
    EXPECT_EQ(log.takeReallocations(), 1);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer->ptr()) % CpuBuffer::ALIGNMENT, 0u);

    buffer->resize(12, true);
    EXPECT_EQ(log.takeRanges(), (Ranges{{10, 12}}));
    EXPECT_EQ(log.takeReallocations(), 0);
    // One row more than the 15 reserved. The new capacity is half as much again as the size asked
    // for, 16 + 8 = 24, and is not worked out from the old capacity.
    buffer->resize(16, true);
    EXPECT_EQ(buffer->capacity(), 24u);

    buffer->resize(5, true);
    EXPECT_EQ(buffer->size(), 5u);
    EXPECT_EQ(buffer->capacity(), 24u);
    // Still the rows from growing to 16, as shrinking to 5 fills nothing. Growing to 8 afterwards
    // fills rows 5 to 7 again although the block already had room for them.
    EXPECT_EQ(log.takeRanges(), (Ranges{{12, 16}}));
    buffer->resize(8, true);
    EXPECT_EQ(log.takeRanges(), (Ranges{{5, 8}}));

    buffer->reserve(20);
    // This one reallocation is the step from 15 to 24 rows, counted since the last take; reserving
    // 20 adds none because 24 rows are already there.
    EXPECT_EQ(log.takeReallocations(), 1);
    buffer->setInitElements(false);
    buffer->resize(100, true);
    EXPECT_EQ(log.takeRanges(), Ranges());
    EXPECT_EQ(buffer->capacity(), 150u);
}

TEST(CpuBuffers, FillNewRowsWithTheDefaultAndKeepRowsAcrossGrowth) {
    const ref_ptr<CpuBuffer> buffer = new CpuBuffer(getFormat("Real:32bit"));
    buffer->resize(3, true);
    auto* rows = static_cast<float*>(buffer->ptr());
    EXPECT_EQ(rows[2], 0.0f);
    rows[0] = 1.5f;
    rows[2] = 2.5f;
    buffer->resize(40, true);
    rows = static_cast<float*>(buffer->ptr());
    EXPECT_EQ(rows[0], 1.5f);
    EXPECT_EQ(rows[2], 2.5f);
    EXPECT_EQ(rows[39], 0.0f);
}

TEST(CpuBuffers, CopyStringsThroughTheirFormatWhenTheyGrow) {
    const ref_ptr<CpuBuffer> buffer = new CpuBuffer(getFormat("String"));
    using vyr::VyrString;
    // Growing one row at a time passes through several reallocations with strings that own memory,
    // so a bytewise move or a double release would be likely to show.
    for (std::size_t n = 1; n <= 200; ++n) {
        buffer->resize(n, true);
        static_cast<VyrString*>(buffer->getElement(n - 1))
            ->assign(std::to_string(n) + " a row too long for the string");
    }
    buffer->resize(2, true);
    buffer->resize(300, true);
    for (std::size_t n = 1; n <= 2; ++n)
        ASSERT_EQ(*static_cast<VyrString*>(buffer->getElement(n - 1)),
                  std::to_string(n) + " a row too long for the string");
    EXPECT_EQ(*static_cast<VyrString*>(buffer->getElement(2)), "");
    EXPECT_EQ(*static_cast<VyrString*>(buffer->getElement(299)), "");
}

TEST(CpuBuffers, ReadRowsOfAnotherFormat) {
    const ref_ptr<CpuBuffer> buffer = new CpuBuffer(getFormat("Real:64bit"));
    const float source[] = {0.5f, -2.0f, 8.25f};
    buffer->read(source, 3, getFormat("Real:32bit"));
    ASSERT_EQ(buffer->size(), 3u);
    const auto* rows = static_cast<const double*>(buffer->ptr());
    EXPECT_EQ(std::vector<double>(rows, rows + 3), (std::vector<double>{0.5, -2.0, 8.25}));
}

TEST(ArrayViews, AddressRowsOfTheirRange) {
    const ref_ptr<CpuBuffer> buffer = new CpuBuffer(getFormat("Real:32bit"));
    buffer->resize(30, true);
    for (std::size_t i = 0; i < 30; ++i)
        static_cast<float*>(buffer->ptr())[i] = static_cast<float>(i);

    const Array<float> all(buffer.get());
    EXPECT_EQ(all.size(), 30u);
    EXPECT_EQ(all[29], 29.0f);
    const AbstractArray parent(buffer.get(), {10, 20});
    // A child's range counts from the start of its parent: {2, 5} within rows 10 to 19 means rows
    // 12 to 14 of the buffer.
    const Array<float> child(AbstractArray(parent, {2, 5}));
    EXPECT_EQ(child.range(), AbstractArray::Range(12, 15));
    EXPECT_EQ(child.size(), 3u);
    EXPECT_EQ(child[0], 12.0f);
    float sum = 0;
    for (const float x : child)
        sum += x;
    EXPECT_EQ(sum, 12.0f + 13.0f + 14.0f);

    Array<float> moved(buffer.get(), {28, 30});
    buffer->reserve(1000);
    // Reserving 1000 rows moves the block, so the view must sync to get the new address before it
    // is read; its element 1 is row 28 + 1.
    moved.sync();
    EXPECT_EQ(moved[1], 29.0f);

    const AbstractArray none;
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.size(), 0u);
    EXPECT_EQ(none.ptr(), nullptr);
}

TEST(CpuBuffers, KeepTheirRowsThroughAKernelOverflowAndFreeTheOldBlockLater) {
    using vyr::VyrString;
    const ref_ptr<CpuBuffer> buffer = new CpuBuffer(getFormat("String"));
    buffer->resize(3, true);
    for (std::size_t i = 0; i < 3; ++i)
        *static_cast<VyrString*>(buffer->getElement(i)) = "an element that owns its characters " + std::to_string(i);
    // The old block is returned intact, strings included, while the buffer goes on with its own
    // copy of them in a block of exactly 10 rows. The caller owes a deleteOverflowBuffer for it
    // and must not read it after that.
    void* old = buffer->kernelOverflowReallocation(10);
    EXPECT_NE(old, buffer->ptr());
    EXPECT_EQ(buffer->size(), 10u);
    EXPECT_EQ(buffer->capacity(), 10u);
    EXPECT_EQ(*static_cast<VyrString*>(old), "an element that owns its characters 0");
    EXPECT_EQ(*static_cast<VyrString*>(buffer->getElement(2)), "an element that owns its characters 2");
    EXPECT_EQ(*static_cast<VyrString*>(buffer->getElement(9)), "");
    buffer->deleteOverflowBuffer(old);
}

TEST(CpuBuffers, SwapTheirStorageWithItsCapacity) {
    const ref_ptr<CpuBuffer> small = new CpuBuffer(getFormat("Real"));
    const ref_ptr<CpuBuffer> large = new CpuBuffer(getFormat("Real"));
    small->resize(2, true);
    large->resize(100, true);
    static_cast<double*>(large->ptr())[99] = 5.0;
    small->swap(large);
    EXPECT_EQ(small->size(), 100u);
    EXPECT_EQ(small->capacity(), 150u);
    EXPECT_EQ(large->capacity(), 3u);
    EXPECT_EQ(static_cast<double*>(small->ptr())[99], 5.0);
}

TEST(CpuDevices, MoveRowsFromTheFirstHostRowToTheOffsetInTheBuffer) {
    vyr::CpuDevice* cpu = vyr::CpuDevice::instance();
    const ref_ptr<DeviceBuffer> buffer = cpu->createBuffer("Int", "32bit");
    buffer->resize(6, true);
    const std::int32_t source[] = {7, 8, 9};
    // The offset 2 applies to the buffer alone; the host side starts at its first element, so 7, 8
    // and 9 land on rows 2 to 4.
    EXPECT_EQ(cpu->sendData(source, buffer, 2, 3, true), nullptr);
    const auto* rows = static_cast<const std::int32_t*>(static_cast<CpuBuffer*>(buffer.get())->ptr());
    EXPECT_EQ(std::vector<std::int32_t>(rows, rows + 6), (std::vector<std::int32_t>{0, 0, 7, 8, 9, 0}));

    std::int32_t target[2] = {};
    // With false as the last argument a tag comes back instead of null, and it is already DONE, so
    // the target can be read at once.
    vyr::SyncTag* tag = cpu->receiveData(target, buffer, 3, 2, false);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->getStatus(), vyr::SyncTag::DONE);
    EXPECT_EQ(target[0], 8);
    EXPECT_EQ(target[1], 9);
    EXPECT_THROW((void)cpu->createBuffer("NoSuchType"), std::invalid_argument);
}

TEST(DeviceBuffersDeathTest, EndTheProcessForWhatTheyDoNotSupport) {
    const ref_ptr<vyr::DeviceGroup> group = new vyr::DeviceGroup("group", vyr::CpuDevice::instance());
    const ref_ptr<CpuBuffer> reals = new CpuBuffer(getFormat("Real"));
    const ref_ptr<CpuBuffer> names = new CpuBuffer(getFormat("String"));
    // Each statement runs in a child process, so its abort leaves the test and these buffers
    // alive; the text is matched against what the child writes to stderr.
    EXPECT_DEATH((void)group->createBuffer("Real"), "DeviceGroup");
    EXPECT_DEATH(group->sendData(nullptr, reals, 0, 1, true), "DeviceGroup");
    EXPECT_DEATH((void)reals->getBackBuffer(), "TODO Fix backbuffers");
    EXPECT_DEATH((void)reals->getResource("back"), "TODO Fix backbuffers");
    EXPECT_DEATH(reals->print({0, 1}), "vyrAbort");
    EXPECT_DEATH(Channel(reals, names), "Channels can only connect two buffers of the same type");
}

} // namespace
} // namespace vyrData
