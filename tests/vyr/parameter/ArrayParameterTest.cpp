/*
 * Checks that an array parameter hands a task the rows of a buffer as plain memory and takes back
 * what the task writes. The fixture binds one parameter to a buffer of four rows and adds it to a
 * task, so a test only has to resize the buffer, run the task and look at the result. Other tests
 * rebind parameters, let a run fail, load parameters from XML or bind an unresolved one. The
 * buffer's CPU copy is expected to be inactive between runs.
 */
#include <vyr/parameter/ArrayParameter.h>
#include <vyr/parameter/UnresolvedParameter.h>
#include <vyr/task/Task.h>
#include <vyrData/Buffer.h>

#include "support/Allocations.h"
#include "support/Descriptions.h"
#include "support/LogCapture.h"

namespace vyr {
namespace {

using test::failureOf;
using testing::HasSubstr;
using vyrData::Array;
using vyrData::Buffer;

/// A task that doubles each row of a buffer of reals and adds one, through the array of its parameter.
struct ArrayParameters : test::DescriptionTest {
    // The members below are built before this body runs, so the buffer, the parameter and the task
    // all exist by the time they are joined here.
    ArrayParameters() {
        mass->resize(4, true);
        task->addParameter(parameter);
    }

    const vyrData::AbstractFormat* real = vyrData::getFormat<double>();
    const ref_ptr<Buffer> mass = new Buffer("mass", real, nullptr);
    const ref_ptr<ArrayParameter> parameter = new ArrayParameter("mass", real, Parameter::READ_WRITE, mass.get());
    std::size_t rowsSeen = 0;
    // The lambda looks up its members when the task runs, not when it is built, so rowsSeen holds
    // the size found by the latest run.
    const ref_ptr<Task> task = new Task("double", [this] {
        const Array<double> rows(parameter->getArray());
        rowsSeen = rows.size();
        for (double& row : rows)
            row = 2 * row + 1;
    });
};

TEST_F(ArrayParameters, HandTheirTaskTheRowsAndCommitWhatItWrote) {
    EXPECT_TRUE(parameter->isValid());
    EXPECT_EQ(parameter->getNumElements(), 4u);
    task->execute();
    EXPECT_EQ(rowsSeen, 4u);
    vyrData::CpuBuffer* cpu = mass->getCpuBuffer();
    // The run must end with the CPU copy as the buffer's reference, which is how the commit shows,
    // and must have released that copy again.
    EXPECT_EQ(mass->getReference(), cpu);
    EXPECT_FALSE(cpu->isActive());

    // The copy grows at the next run, and the array follows it.
    mass->resize(1000, true);
    task->execute();
    ASSERT_EQ(rowsSeen, 1000u);
    const Array<double> rows(cpu);
    // Row 3 has gone through two runs, from 0 to 1 to 3, and the rows that the resize added
    // through one, from 0 to 1. Old rows must therefore survive the growth, and new ones must
    // start at zero.
    EXPECT_EQ(rows[3], 3.0);
    EXPECT_EQ(rows[4], 1.0);
    EXPECT_EQ(rows[999], 1.0);
    EXPECT_EQ(parameter->getResource("numElements"), mass->getNumElementsValue());
    EXPECT_EQ(parameter->getResource("buffer.capacity"), mass->getCapacityValue());

    // The run above has already dealt with the growth to 1000 rows, so ten more runs at the same
    // size must need no memory.
    EXPECT_EQ(test::countAllocations([&] {
                  for (int run = 0; run < 10; ++run)
                      task->execute();
              }),
              0u);
}

TEST_F(ArrayParameters, KeepNoPointerOnceUnboundAndFollowTheParameterTheyAreBoundTo) {
    const ref_ptr<ArrayParameter> follower = new ArrayParameter("follower", real, Parameter::READ, Path());
    // This makes a chain in which the follower finds its buffer through the other parameter, so
    // the rebinding below must reach it without a call on the follower itself.
    follower->bind(parameter.get());
    EXPECT_EQ(follower->getBuffer(), mass);
    EXPECT_EQ(follower->ptr(), mass->getCpuBuffer()->ptr());

    const ref_ptr<Buffer> other = new Buffer("other", real, nullptr);
    other->resize(2, true);
    parameter->bind(other.get());
    EXPECT_EQ(follower->getBuffer(), other);
    EXPECT_EQ(follower->getArray().size(), 2u);

    // Only the first parameter is unbound by this call, and the follower loses its buffer through
    // it. Both must then give null and an empty array, not the memory of the former buffer.
    parameter->bind(static_cast<Object*>(nullptr));
    for (const ArrayParameter* unbound : {parameter.get(), follower.get()}) {
        EXPECT_FALSE(unbound->isValid());
        EXPECT_EQ(unbound->getBuffer(), nullptr);
        EXPECT_EQ(unbound->ptr(), nullptr);
        EXPECT_FALSE(unbound->getArray().isValid());
        EXPECT_EQ(unbound->getArray().size(), 0u);
    }

    // Anything but a buffer or an array parameter leaves it unbound.
    const ref_ptr<Value<double>> scalar = new Value<double>("scalar");
    follower->bind(scalar.get());
    EXPECT_EQ(follower->getBinding(), nullptr);
    EXPECT_FALSE(follower->isValid());
}

TEST_F(ArrayParameters, LeaveTheirCopyInactiveAfterAFailedRun) {
    const ref_ptr<Task> failing = new Task("failing", [] { throw std::runtime_error("failed"); });
    const ref_ptr<ArrayParameter> rows = new ArrayParameter("rows", real, Parameter::READ_WRITE, mass.get());
    failing->addParameter(rows);
    EXPECT_EQ(failureOf([&] { failing->execute(); }), "failed");
    EXPECT_FALSE(rows->getDeviceBuffer()->isActive());
    // Read after the failed run and before the resize, so that the step of one belongs to the
    // resize alone. The inactive copy keeps its 4 rows while the buffer goes to 3.
    const std::size_t revision = mass->getRevision();
    mass->resize(3, true);
    EXPECT_EQ(rows->getDeviceBuffer()->size(), 4u);
    EXPECT_EQ(mass->getRevision(), revision + 1);
}

TEST_F(ArrayParameters, AreLoadedFromXml) {
    const auto scene = loadChildren(R"xml(
        <Parameter.Array name="local" type="Real" localSize="5" mode="READ"/>
        <Parameter.Array name="read" type="Real:32bit" bind="@mass" required="false"/>)xml");
    auto* local = dynamic_cast<ArrayParameter*>(scene->getObject("local"));
    ASSERT_NE(local, nullptr);
    // The local array comes out as READ_WRITE although its XML says READ, while the bound one,
    // which names no mode, gets READ.
    EXPECT_EQ(local->getAccessMode(), Parameter::READ_WRITE);
    EXPECT_EQ(local->getLocalSize(), 5u);
    auto* read = dynamic_cast<ArrayParameter*>(scene->getObject("read"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getAccessMode(), Parameter::READ);
    EXPECT_FALSE(read->isRequired());
    EXPECT_EQ(read->getFormat()->fullName(), "Real:32bit");

    // Each fragment is loaded by itself and has a single mistake, so the expected message can only
    // be about that one.
    const std::pair<const char*, const char*> cases[] = {
        {"<Parameter.Array type='Real'/>", "Parameter does not have a name"},
        {"<Parameter.Array name='a' type='Real' format='32bit'/>", "Use type instead"},
        {"<Parameter.Array name='a' type='Real' required='yes'/>", "Invalid required attribute value"},
    };
    for (const auto& c : cases)
        EXPECT_THAT(failureOf([&] { loadChildren(c.first); }), HasSubstr(c.second));
}

// The buffer supplies both the kind and the element type that the placeholder lacks, and with them
// it becomes valid.
TEST_F(ArrayParameters, MakeAnUnresolvedParameterAnArray) {
    const ref_ptr<UnresolvedParameter> placeholder = new UnresolvedParameter("p");
    placeholder->bind(mass.get());
    EXPECT_EQ(placeholder->getMetaType(), Parameter::ARRAY);
    EXPECT_EQ(placeholder->getType(), mass->getType());
    EXPECT_TRUE(placeholder->isValid());
}

} // namespace
} // namespace vyr
