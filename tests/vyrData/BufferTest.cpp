/*
 * Pins down how a Buffer keeps the copies of its rows on several devices in step. A writer updates
 * its copy, changes it and commits, which makes that copy the reference and raises the revision;
 * another copy is then dirty until its own update fetches the rows. A device with 32-bit,
 * big-endian rows makes those transfers convert both format and byte order. Later tests drive a
 * Channel directly, without the Buffer's bookkeeping, and let a container keep its elements in the
 * CPU copy through a BufferProxyAllocator.
 */
#include <vyr/device/CpuDevice.h>
#include <vyr/value/Value.h>
#include <vyrData/Buffer.h>
#include <vyrData/BufferProxyAllocator.h>
#include <vyrData/Channel.h>

#include "support/Allocations.h"
#include "support/LogCapture.h"
#include "vyrData/ForeignDevice.h"

#include <gtest/gtest.h>

#include <vector>

namespace vyrData {
namespace {

using test::ForeignDevice;
using vyr::ref_ptr;

double* rowsOf(CpuBuffer* copy) {
    return static_cast<double*>(copy->ptr());
}

/// A Buffer of 64-bit reals on the CPU, with a copy on a big-endian device that holds them as 32-bit reals.
class TwoDevices : public testing::Test {
protected:
    ForeignDevice::Copy* foreignCopy() { return static_cast<ForeignDevice::Copy*>(buffer->getDeviceBuffer(foreign)); }

    /// Writes a row on the CPU as a writer does: update, write, commit.
    void writeOnCpu(const std::vector<double>& rows) {
        CpuBuffer* cpu = buffer->getCpuBuffer();
        // The copy has the buffer's current size after the update; the given rows must not be more
        // than that, because std::copy checks no bounds.
        cpu->update();
        std::copy(rows.begin(), rows.end(), rowsOf(cpu));
        cpu->commit();
    }

    /// The rows of the foreign copy, decoded by hand.
    std::vector<float> readOnForeignDevice() {
        ForeignDevice::Copy* copy = foreignCopy();
        copy->update();
        std::vector<float> rows;
        for (std::size_t i = 0; i < copy->size(); ++i)
            rows.push_back(test::fromBigEndian(copy->row(i)));
        return rows;
    }

    std::vector<double> readOnCpu() {
        CpuBuffer* cpu = buffer->getCpuBuffer();
        cpu->update();
        return {rowsOf(cpu), rowsOf(cpu) + cpu->size()};
    }

    const ref_ptr<ForeignDevice> foreign = new ForeignDevice;
    // The buffer takes this default in its own initializer, so it must be declared first. At -1 a
    // filled row differs from both a zeroed one and the data written by the tests.
    const ref_ptr<vyr::Value<double>> fill = new vyr::Value<double>("fill", -1.0);
    const ref_ptr<Buffer> buffer = new Buffer("rows", getFormat("Real"), fill);
};

TEST_F(TwoDevices, CopiesFollowTheReferenceBothWaysAcrossGrowingAndShrinking) {
    buffer->resize(3, true);
    writeOnCpu({1.5, 2.5, 3.5});
    EXPECT_EQ(readOnForeignDevice(), (std::vector<float>{1.5f, 2.5f, 3.5f}));
    EXPECT_EQ(foreignCopy()->getFormat()->fullName(), "Real:32bit");

    // Written on the foreign device, in its own format and byte order.
    ForeignDevice::Copy* copy = foreignCopy();
    buffer->resize(40, true);
    // Only after this update does the foreign copy have the 40 rows that the loop writes; before
    // it, the copy still has three.
    copy->update();
    for (std::size_t i = 0; i < 40; ++i) {
        const auto bytes = test::bigEndian(static_cast<float>(i) / 4);
        std::copy(bytes.begin(), bytes.end(), copy->row(i));
    }
    copy->commit();
    std::vector<double> expected;
    for (std::size_t i = 0; i < 40; ++i)
        expected.push_back(static_cast<double>(i) / 4);
    EXPECT_EQ(readOnCpu(), expected);
    EXPECT_GE(buffer->getCpuBuffer()->capacity(), 40u);

    buffer->resize(2, true);
    writeOnCpu({7.0, 8.0});
    EXPECT_EQ(readOnForeignDevice(), (std::vector<float>{7.0f, 8.0f}));

    // Rows dropped and added again before anyone commits come back as the default, on either side.
    buffer->resize(1, true);
    // The reference still holds 7 and 8 here. Row 1 was dropped in between, so it has to come back
    // as -1, not as the 8 that is still stored there.
    buffer->resize(4, true);
    EXPECT_EQ(readOnForeignDevice(), (std::vector<float>{7.0f, -1.0f, -1.0f, -1.0f}));
    EXPECT_EQ(readOnCpu(), (std::vector<double>{7.0, -1.0, -1.0, -1.0}));
}

TEST_F(TwoDevices, ACopyTakesOnlyRowsThatAreStillValidInTheReference) {
    buffer->resize(6, true);
    writeOnCpu({1, 2, 3, 4, 5, 6});
    ASSERT_EQ(readOnForeignDevice().size(), 6u);
    foreignCopy()->commit();

    // The foreign copy is the reference now; the CPU copy is not active and keeps its six rows meanwhile.
    buffer->resize(2, true);
    // Rows 2 to 4 exist again, but the reference's 3, 4 and 5 there were dropped at size 2. The
    // valid part is thus the lowest size reached since the commit, two rows, and the rest is
    // filled with -1.
    buffer->resize(5, true);
    EXPECT_EQ(foreignCopy()->size(), 6u);
    EXPECT_EQ(readOnCpu(), (std::vector<double>{1, 2, -1, -1, -1}));

    // Rows added after the reference was committed are new too.
    foreignCopy()->update();
    foreignCopy()->commit();
    buffer->resize(8, true);
    EXPECT_EQ(readOnCpu(), (std::vector<double>{1, 2, -1, -1, -1, -1, -1, -1}));
}

TEST_F(TwoDevices, AnUpToDateCopyDoesNothingAndACommitRaisesTheRevision) {
    std::vector<Buffer*> updates;
    const vyr::Callback1<Buffer*> listener = [&](Buffer* updated) { updates.push_back(updated); };
    buffer->getUpdateEvent().addCallback(&listener);

    EXPECT_EQ(buffer->size(), 0u);
    EXPECT_EQ(buffer->capacity(), 0u);
    EXPECT_EQ(buffer->getRevision(), 0u);
    EXPECT_FALSE(buffer->hasDeviceBuffer(vyr::CpuDevice::instance()));
    EXPECT_NE(buffer->getObject("numElements"), nullptr);
    EXPECT_NE(buffer->getObject("capacity"), nullptr);

    buffer->resize(10, true);
    EXPECT_EQ(buffer->capacity(), 15u);
    EXPECT_EQ(buffer->getRevision(), 2u);
    EXPECT_EQ(updates.size(), 1u);
    // Fits into the 15 rows that growing to 10 had reserved (10 and half as many again), so
    // nothing changes and no revision is spent.
    buffer->reserve(12);
    EXPECT_EQ(buffer->getRevision(), 2u);

    EXPECT_EQ(buffer->getDeviceBuffer(foreign), buffer->getDeviceBuffer(foreign));
    ForeignDevice::Copy* copy = foreignCopy();
    EXPECT_TRUE(copy->isDirty());
    copy->update();
    EXPECT_FALSE(copy->isDirty());
    EXPECT_EQ(copy->size(), 10u);
    const std::size_t received = foreign->rowsReceived + foreign->rowsSent;
    copy->update();
    EXPECT_EQ(foreign->rowsReceived + foreign->rowsSent, received);

    CpuBuffer* cpu = buffer->getCpuBuffer();
    EXPECT_FALSE(cpu->isDirty());
    // A commit counts even though no row was written since the update: the revision rises from 2
    // to 3 and the CPU copy becomes dirty.
    copy->commit();
    EXPECT_EQ(buffer->getRevision(), 3u);
    EXPECT_EQ(buffer->getReference(), copy);
    EXPECT_EQ(updates.size(), 2u);
    EXPECT_TRUE(cpu->isDirty());
    // The listener is a local that the buffer knows by address, and the buffer belongs to the
    // fixture and outlives it, so it has to be removed here.
    buffer->getUpdateEvent().removeCallback(&listener);
}

TEST_F(TwoDevices, CatchingUpAgainAllocatesNothing) {
    buffer->resize(100, true);
    // One trip in each direction before counting lets the copies and whatever carries rows between
    // them allocate what they need.
    writeOnCpu(std::vector<double>(100, 2.0));
    (void)readOnForeignDevice();
    foreignCopy()->commit();
    (void)readOnCpu();
    const std::size_t allocations = vyr::test::countAllocations([&] {
        for (int round = 0; round < 10; ++round) {
            CpuBuffer* cpu = buffer->getCpuBuffer();
            cpu->update();
            // The row with the round's number is written here and then passes through the foreign
            // device's 32-bit rows, so the 9.0 checked at the end has survived the whole cycle.
            rowsOf(cpu)[round] = round;
            cpu->commit();
            foreignCopy()->update();
            foreignCopy()->commit();
        }
    });
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(readOnCpu()[9], 9.0);
}

TEST(Buffers, GiveStringRowsThatWereDroppedAndAddedAgainTheDefault) {
    using vyr::VyrString;
    const ref_ptr<vyr::Value<VyrString>> fill = new vyr::Value<VyrString>("fill", "a default too long to fit in place");
    const ref_ptr<Buffer> names = new Buffer("names", getFormat("String"), fill);
    names->resize(3, true);
    CpuBuffer* cpu = names->getCpuBuffer();
    cpu->update();
    for (std::size_t i = 0; i < 3; ++i)
        *static_cast<VyrString*>(cpu->getElement(i)) = "a name too long to fit in place " + std::to_string(i);
    cpu->commit();

    names->resize(1, true);
    names->resize(300, true);
    // The CPU copy still holds three names, as it was not updated between the two resizes. Rows 1
    // and 2 must lose theirs to the default, while row 0 was never dropped and keeps its name.
    cpu->update();
    ASSERT_EQ(cpu->size(), 300u);
    EXPECT_EQ(*static_cast<VyrString*>(cpu->getElement(0)), "a name too long to fit in place 0");
    for (std::size_t i = 1; i < 300; ++i)
        ASSERT_EQ(*static_cast<VyrString*>(cpu->getElement(i)), fill->get());
}

TEST(Buffers, PrintTheirRowsAsText) {
    const ref_ptr<Buffer> buffer = new Buffer("printed", getFormat("Int"), nullptr);
    vyr::test::StreamCapture output(std::cout);
    buffer->print();
    EXPECT_EQ(output.take(), "== Buffer: @printed\n");
    buffer->resize(2, true);
    static_cast<std::int64_t*>(buffer->getCpuBuffer()->ptr())[1] = -4;
    buffer->getCpuBuffer()->commit();
    buffer->print();
    EXPECT_EQ(output.take(), "== Buffer: @printed\n[0]: 0\n[1]: -4\n\n");

    const ref_ptr<Buffer> jobs = new Buffer("jobs", getType("Job"), nullptr);
    jobs->resize(1, true);
    jobs->print();
    EXPECT_EQ(output.take(), "== Buffer: @jobs\n@jobs: Can not print buffer of type 'Job', does not have an ascii "
                             "format...\n\n");
}

TEST(Channels, RefuseAByteOrderChangeThatTheFormatCannotMake) {
    const ref_ptr<ForeignDevice> foreign = new ForeignDevice;
    const ref_ptr<Buffer> names = new Buffer("names", getFormat("String"), nullptr);
    names->resize(3, true);
    DeviceBuffer* target = names->getDeviceBuffer(foreign);
    Channel channel(target, names->getCpuBuffer());
    // The refusal comes before the target is resized or a row is sent, so the target is still
    // empty afterwards.
    EXPECT_THROW(channel.transfer(0, 0, 3, true), std::runtime_error);
    EXPECT_EQ(target->size(), 0u);
    EXPECT_EQ(foreign->rowsSent, 0u);
}

TEST(Channels, CopyStringsThroughTheirFormatDirectlyAndWhenStaged) {
    using vyr::VyrString;
    const ref_ptr<CpuBuffer> source = new CpuBuffer(getFormat("String"));
    source->resize(20, true);
    for (std::size_t i = 0; i < 20; ++i)
        *static_cast<VyrString*>(source->getElement(i)) = "a row that does not fit in place " + std::to_string(i);

    for (const char* format : {"String", "String:ascii"}) {
        const ref_ptr<CpuBuffer> target = new CpuBuffer(getFormat(format));
        Channel channel(target, source);
        // Source rows 5 to 14 go to target rows 2 to 11, hence the size of 12 and the offset of 3
        // between the indices below. Rows 0 and 1 are created by the growth and stay empty until
        // something is copied onto them.
        EXPECT_EQ(channel.transfer(2, 5, 10, true), nullptr);
        channel.postTransfer();
        // A second, smaller transfer reuses what the first one set up.
        channel.transfer(0, 0, 1, true);
        channel.postTransfer();
        ASSERT_EQ(target->size(), 12u) << format;
        EXPECT_EQ(*static_cast<VyrString*>(target->getElement(0)), "a row that does not fit in place 0");
        EXPECT_EQ(*static_cast<VyrString*>(target->getElement(1)), "");
        for (std::size_t i = 2; i < 12; ++i)
            EXPECT_EQ(*static_cast<VyrString*>(target->getElement(i)),
                      "a row that does not fit in place " + std::to_string(i + 3))
                << format;
    }
}

TEST(Channels, ApplyEachIndexOnceAndDoNothingForNoRows) {
    const ref_ptr<ForeignDevice> foreign = new ForeignDevice;
    const ref_ptr<Buffer> buffer = new Buffer("rows", getFormat("Real"), nullptr);
    buffer->resize(8, true);
    CpuBuffer* cpu = buffer->getCpuBuffer();
    for (std::size_t i = 0; i < 8; ++i)
        rowsOf(cpu)[i] = static_cast<double>(i);
    auto* copy = static_cast<ForeignDevice::Copy*>(buffer->getDeviceBuffer(foreign));

    Channel channel(copy, cpu);
    EXPECT_EQ(channel.transfer(0, 0, 0, true), nullptr);
    EXPECT_EQ(copy->size(), 0u);
    // Takes rows 4 to 6 to rows 1 to 3, so the copy grows to 4 and its row i holds i + 3, for
    // example 4 in row 1.
    channel.transfer(1, 4, 3, true);
    channel.postTransfer();
    ASSERT_EQ(copy->size(), 4u);
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(test::fromBigEndian(copy->row(i)), static_cast<float>(i + 3));

    // Back the other way: rows 1 to 3 of the copy land on rows 5 to 7 of a fresh CPU buffer.
    const ref_ptr<CpuBuffer> back = new CpuBuffer(getFormat("Real"));
    // The same channel is turned round instead of making a new one. Rows 0 to 4 of the new buffer
    // receive nothing and hold the default 0, and the size becomes 5 + 3 = 8.
    channel.connect(back, copy);
    channel.transfer(5, 1, 3, true);
    channel.postTransfer();
    ASSERT_EQ(back->size(), 8u);
    EXPECT_EQ(rowsOf(back)[4], 0.0);
    EXPECT_EQ(rowsOf(back)[5], 4.0);
    EXPECT_EQ(rowsOf(back)[7], 6.0);
}

TEST(ProxyAllocators, KeepAContainersElementsInTheBuffer) {
    const ref_ptr<Buffer> buffer = new Buffer("buckets", getFormat("UInt:32bit"), nullptr);
    {
        vyr::Vector<std::uint32_t, BufferProxyAllocator> numbers{BufferProxyAllocator(buffer)};
        for (std::uint32_t i = 0; i < 1000; ++i) {
            numbers.push_back(i);
            // Checked after each push, because growth replaces the block and the container has to
            // follow it to the new one.
            ASSERT_EQ(numbers.ptr(), buffer->getCpuBuffer()->ptr());
        }
        EXPECT_GE(buffer->capacity(), 1000u);
        EXPECT_EQ(numbers.capacity(), buffer->capacity());
        for (std::uint32_t i = 0; i < 1000; ++i)
            ASSERT_EQ(numbers[i], i);
        // Publishes the container's element count as the buffer's size and makes the CPU copy the
        // reference; the rows then remain after the container is destroyed at the end of this
        // block.
        numbers.allocator().commit();
        EXPECT_EQ(buffer->size(), 1000u);
        EXPECT_EQ(buffer->getReference(), buffer->getCpuBuffer());
    }
    EXPECT_EQ(buffer->getCpuBuffer()->size(), 1000u);
    EXPECT_EQ(static_cast<std::uint32_t*>(buffer->getCpuBuffer()->ptr())[999], 999u);
}

TEST(ProxyAllocators, RoundTheirElementCountUp) {
    const ref_ptr<Buffer> buffer = new Buffer("wide", getFormat("Real"), nullptr);
    // Nine bytes fill one 8-byte real and start a second, so two rows are needed; rounding down
    // would leave the last byte without storage.
    BufferProxyAllocator allocator(buffer);
    (void)allocator.allocateBytes(9);
    EXPECT_EQ(buffer->getCpuBuffer()->capacity(), 2u);
    EXPECT_EQ(buffer->capacity(), 2u);
}

TEST(ProxyAllocators, LeaveTheBufferTheyMoveFrom) {
    ref_ptr<Buffer> first = new Buffer("first", getFormat("UInt:32bit"), nullptr);
    const ref_ptr<Buffer> second = new Buffer("second", getFormat("UInt:32bit"), nullptr);
    vyr::Vector<std::uint32_t, BufferProxyAllocator> numbers{BufferProxyAllocator(first)};
    numbers.allocator().setBuffer(second);
    for (std::uint32_t i = 0; i < 100; ++i)
        numbers.push_back(i);

    // Neither a resize of the old buffer nor dropping the test's reference to it may affect the
    // container, whose elements are now in the second buffer.
    first->resize(50, true);
    first = nullptr;
    ASSERT_EQ(numbers.size(), 100u);
    EXPECT_EQ(numbers.ptr(), second->getCpuBuffer()->ptr());
    EXPECT_EQ(numbers[99], 99u);
}

TEST(ProxyAllocators, KeepAContainerThatShrinksInsideTheCpuCopy) {
    for (const auto policy : {vyr::Container::ADAPTIVE_SHRINK, vyr::Container::RELEASE_BUFFER}) {
        SCOPED_TRACE(policy == vyr::Container::RELEASE_BUFFER ? "releasing its block" : "shrinking");
        const ref_ptr<Buffer> buffer = new Buffer("buckets", getFormat("UInt:32bit"), nullptr);
        vyr::Vector<std::uint32_t, BufferProxyAllocator> numbers{BufferProxyAllocator(buffer)};
        for (std::uint32_t i = 0; i < 100; ++i)
            numbers.push_back(i);
        for (int i = 0; i < 20; ++i) {
            numbers.clear(policy);
            numbers.push_back(1);
        }

        // The Buffer shows the container its own capacity again, which the CPU copy must hold.
        buffer->resize(3, true);
        EXPECT_EQ(numbers.capacity(), buffer->capacity());
        // If the CPU copy held fewer rows than the capacity the container sees, the pushes below
        // would write past the end of the block before it grew.
        EXPECT_GE(buffer->getCpuBuffer()->capacity(), buffer->capacity());
        for (std::uint32_t i = 0; i < 100; ++i)
            numbers.push_back(i);
        EXPECT_EQ(numbers.ptr(), buffer->getCpuBuffer()->ptr());
        // The resize left three elements, so the hundred pushes fill rows 3 to 102 and the last
        // one, 99, is in row 102.
        EXPECT_EQ(numbers[102], 99u);
    }
}

TEST(ProxyAllocators, KeepTheContainersElementsWhenTheBufferGrowsPastThem) {
    const ref_ptr<Buffer> buffer = new Buffer("buckets", getFormat("UInt:32bit"), nullptr);
    vyr::Vector<std::uint32_t, BufferProxyAllocator> numbers{BufferProxyAllocator(buffer)};
    for (std::uint32_t i = 0; i < 10; ++i)
        numbers.push_back(i + 1);
    // The test has not committed the ten elements, yet the resize has to keep them and make the
    // container 100 long.
    buffer->resize(100, true);
    ASSERT_EQ(numbers.size(), 100u);
    EXPECT_EQ(numbers.ptr(), buffer->getCpuBuffer()->ptr());
    EXPECT_EQ(std::vector<std::uint32_t>(numbers.begin(), numbers.begin() + 10),
              (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

} // namespace
} // namespace vyrData
