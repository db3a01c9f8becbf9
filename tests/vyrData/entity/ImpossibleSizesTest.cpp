#include <vyr/device/CpuDevice.h>
#include <vyr/parameter/ArrayParameter.h>
#include <vyr/value/Value.h>

#include "support/LogCapture.h"
#include "vyrData/entity/Bodies.h"

#include <gmock/gmock.h>

#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace vyrData::test {
namespace {

using testing::HasSubstr;
using vyr::ref_ptr;
using vyr::test::failureOf;

constexpr std::size_t MAX = std::numeric_limits<std::size_t>::max();

/// Counts that no process holds: the first asks for more than any memory, the second overflows its bytes, and the last
/// has bytes that fit in a count while its growth by half does not.
constexpr std::size_t IMPOSSIBLE[] = {std::size_t(1) << 61, MAX, MAX / 3 * 2 + 1};

void setCount(vyr::AbstractValue* value, std::size_t count) {
    dynamic_cast<vyr::Value<std::uint64_t>*>(value)->set(std::uint64_t(count));
}

/// What a buffer is that a refused request must leave as it was.
struct State {
    explicit State(const Buffer* buffer)
        : size(buffer->size()), capacity(buffer->capacity()), revision(buffer->getRevision()),
          rows(buffer->getCpuBuffer()->ptr()), cpuCapacity(buffer->getCpuBuffer()->capacity()) {}

    bool operator==(const State&) const = default;

    std::size_t size;
    std::size_t capacity;
    std::size_t revision;
    void* rows;
    std::size_t cpuCapacity;
};

std::ostream& operator<<(std::ostream& stream, const State& state) {
    return stream << "size " << state.size << ", capacity " << state.capacity << ", revision " << state.revision
                  << ", CPU capacity " << state.cpuCapacity;
}

std::vector<double> readRows(const Buffer* buffer) {
    CpuBuffer* cpu = buffer->getCpuBuffer();
    cpu->update();
    const auto* rows = static_cast<const double*>(cpu->ptr());
    return {rows, rows + cpu->size()};
}

class PlainBuffer : public testing::Test {
protected:
    PlainBuffer() {
        m_buffer->resize(3, false);
        CpuBuffer* cpu = m_buffer->getCpuBuffer();
        cpu->update();
        std::copy(ROWS.begin(), ROWS.end(), static_cast<double*>(cpu->ptr()));
        cpu->commit();
    }

    const std::vector<double> ROWS = {1.0, 2.0, 3.0};
    const ref_ptr<Buffer> m_buffer = new Buffer("rows", getFormat("Real"), nullptr);
};

TEST_F(PlainBuffer, RefusesASizeOrCapacityThatItCanNotHoldAndStaysAsItWas) {
    const std::vector<std::pair<const char*, std::function<void(std::size_t)>>> requests = {
        {"resize", [&](std::size_t n) { m_buffer->resize(n, true); }},
        {"reserve", [&](std::size_t n) { m_buffer->reserve(n); }},
        {"numElements", [&](std::size_t n) { setCount(m_buffer->getNumElementsValue(), n); }},
        {"capacity", [&](std::size_t n) { setCount(m_buffer->getCapacityValue(), n); }},
    };
    for (const auto& [name, request] : requests) {
        for (const std::size_t count : IMPOSSIBLE) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(count));
            const State before(m_buffer);
            EXPECT_THAT(failureOf([&] { request(count); }),
                        HasSubstr("rows: Can not hold " + std::to_string(count) + " rows of 8 bytes"));
            EXPECT_EQ(State(m_buffer), before);
            EXPECT_EQ(readRows(m_buffer), ROWS);
        }
    }

    // What it can hold it still takes, growing by half.
    m_buffer->resize(10, true);
    EXPECT_EQ(m_buffer->capacity(), 15u);
    EXPECT_EQ(readRows(m_buffer).size(), 10u);
}

TEST_F(PlainBuffer, KeepsItsRowsWhenErrorsDoNotThrow) {
    const vyr::test::ErrorsDoNotThrow errorsDoNotThrow;
    vyr::test::LogCapture log(vyr::Notify::NOTIFY_ERROR);
    const State before(m_buffer);
    setCount(m_buffer->getNumElementsValue(), IMPOSSIBLE[0]);
    EXPECT_THAT(log.take(), HasSubstr("Can not hold " + std::to_string(IMPOSSIBLE[0]) + " rows"));
    EXPECT_EQ(State(m_buffer), before);
    EXPECT_EQ(readRows(m_buffer), ROWS);

    // A copy that a kernel readies for rows it writes is not grown either.
    m_buffer->presize(IMPOSSIBLE[0], 3, vyr::CpuDevice::instance());
    EXPECT_THAT(log.take(), HasSubstr("Can not hold"));
    EXPECT_EQ(m_buffer->getCpuBuffer()->size(), 3u);
    EXPECT_EQ(m_buffer->capacity(), before.capacity);
}

TEST(CpuBuffers, RefuseRowsWhoseBytesWrapAround) {
    const ref_ptr<CpuBuffer> rows = new CpuBuffer(getFormat("Real"));
    // 8 bytes more than the largest count, which would be a block of 8 bytes.
    const std::size_t count = (std::size_t(1) << 61) + 1;
    EXPECT_THROW(rows->reserve(count), std::length_error);
    EXPECT_THROW(rows->resize(count, true), std::length_error);
    EXPECT_EQ(rows->capacity(), 0u);
    EXPECT_EQ(rows->size(), 0u);
    EXPECT_EQ(rows->ptr(), nullptr);
}

class StorageColumns : public BodyTest {
protected:
    StorageColumns() {
        for (int i = 0; i < 3; ++i)
            put(m_storage.get(), m_mass, m_storage->createInstance().getId(), 1.5 + i);
    }

    const ref_ptr<EntityStorage> m_storage = makeStorage(4);
};

TEST_F(StorageColumns, RefuseACountThatTheStorageCanNotHoldAndStayAsTheyWere) {
    Buffer* mass = m_storage->getBuffer(m_mass);
    const std::vector<std::pair<const char*, std::function<void(std::size_t)>>> requests = {
        {"resize", [&](std::size_t n) { m_storage->resize(n, true); }},
        {"reserve", [&](std::size_t n) { m_storage->reserve(n); }},
        {"numElements", [&](std::size_t n) { setCount(vyr::valueOf(m_storage->getObject("numElements")), n); }},
        {"capacity", [&](std::size_t n) { setCount(vyr::valueOf(m_storage->getObject("capacity")), n); }},
        {"a column's numElements", [&](std::size_t n) { setCount(mass->getNumElementsValue(), n); }},
    };
    for (const auto& [name, request] : requests) {
        for (const std::size_t count : IMPOSSIBLE) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(count));
            const std::vector<std::uint64_t> table(m_storage->getInstanceTable().begin(),
                                                   m_storage->getInstanceTable().end());
            const State massBefore(mass);
            const State instancesBefore(m_storage->getBuffer(EntityModel::instanceAttribute));
            EXPECT_THAT(failureOf([&] { request(count); }),
                        HasSubstr("Body: Can not hold " + std::to_string(count) + " instances of "));
            EXPECT_EQ(m_storage->size(), 3u);
            EXPECT_EQ(State(mass), massBefore);
            EXPECT_EQ(State(m_storage->getBuffer(EntityModel::instanceAttribute)), instancesBefore);
            EXPECT_EQ(
                std::vector<std::uint64_t>(m_storage->getInstanceTable().begin(), m_storage->getInstanceTable().end()),
                table);
            EXPECT_EQ(readRows(mass), (std::vector{1.5, 2.5, 3.5}));
        }
    }
    m_storage->verifyConsistency();
}

TEST_F(StorageColumns, KeepTheirRowsAndTakeNewInstancesWhenErrorsDoNotThrow) {
    const vyr::test::ErrorsDoNotThrow errorsDoNotThrow;
    vyr::test::LogCapture log(vyr::Notify::NOTIFY_ERROR);
    Buffer* mass = m_storage->getBuffer(m_mass);
    const State before(mass);
    // Once for all the columns.
    const std::string error = "Body: Can not hold " + std::to_string(IMPOSSIBLE[0]) + " instances of ";
    for (const char* value : {"numElements", "capacity"}) {
        setCount(vyr::valueOf(m_storage->getObject(value)), IMPOSSIBLE[0]);
        const std::string errors = log.take();
        EXPECT_THAT(errors, HasSubstr(error)) << value;
        EXPECT_EQ(errors.find(error), errors.rfind(error)) << value;
    }
    EXPECT_EQ(State(mass), before);
    EXPECT_EQ(m_storage->size(), 3u);

    // The value still holds what it was asked, but the storage goes on from what it has.
    for (int i = 0; i < 10; ++i)
        m_storage->createInstance();
    EXPECT_EQ(m_storage->size(), 13u);
    EXPECT_EQ(readRows(mass).size(), 13u);
    EXPECT_GE(mass->getCpuBuffer()->capacity(), 13u);
    m_storage->verifyConsistency();
    EXPECT_EQ(log.take(), "");
}

TEST_F(BodyTest, AnElementArrayOfNoRowsLeavesNoWorkItems) {
    describe("world.Empty", R"xml(
        <Entity name="Empty">
            <Attribute.Scalar name="samples" type="Real" numElements="0"/>
        </Entity>)xml",
             "vyrEntity");
    const ref_ptr<EntityStorage> storage = new EntityStorage(getEntity(vyr::Path("world.Empty")), 4);
    storage->createInstances(3);
    Buffer* samples = storage->getBuffer("samples");
    ASSERT_EQ(samples->getElementArraySize(), 0u);
    const ref_ptr<vyr::ArrayParameter> parameter =
        new vyr::ArrayParameter("samples", samples->getFormat(), vyr::Parameter::READ, samples);
    EXPECT_EQ(parameter->getNumElements(), 0u);
}

} // namespace
} // namespace vyrData::test
