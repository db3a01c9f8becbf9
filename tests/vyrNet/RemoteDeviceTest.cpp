/*
 * Connects pairs of devices and checks what arrives at the far end when Buffers and values change,
 * are bound again or are refused. A typical test puts sources and sinks under the root, connects,
 * binds one side to a path of the other, then changes contents and pumps until they show up.
 * Messages move when a test pumps, so the queues can be examined between a change and its
 * delivery. The last test uses no fixture, since it is about how a process ends.
 */
#include <vyr/Init.h>
#include <vyr/device/CpuDevice.h>
#include <vyr/object/RebindScope.h>
#include <vyrData/CpuBuffer.h>
#include <vyrData/format/AbstractFormat.h>
#include <vyrNet/RemoteBuffer.h>
#include <vyrNet/RemoteValue.h>

#include "Remote.h"
#include "support/ChildProcess.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>

#include <iostream>

namespace vyrNet::test {

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

using mirroring::countingUp;

// The search goes on behind each match, so overlapping matches are not counted: "aa" is found
// twice in "aaaa". The part must not be empty, or the search would stay at one position and never
// end.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

using RemoteDevices = RemoteTest;

TEST_F(RemoteDevices, MirrorABufferThroughGrowthShrinkingAndAChangeOfFormat) {
    vyrData::Buffer* source = addBuffer(place("Source"), "rows", "Real:64bit");
    vyrData::Buffer* sink = addBuffer(place("Sink"), "rows", "Real:32bit");
    Device* client = connect();
    client->bindBuffer(sink, "Source.rows");
    // A Buffer that never changed is sent as no rows.
    ASSERT_TRUE(pumpUntil([&] { return accepted()->getNumBuffers() == 1 && accepted()->getNumQueuedMessages() == 0; }));
    EXPECT_TRUE(rowsOf(sink).empty());

    // Compares all rows at once, so a sink with the right start but the wrong length has not
    // settled.
    const auto settles = [&](const std::vector<double>& expected) {
        return pumpUntil([&] { return rowsOf(sink) == expected; });
    };
    // Multiples of 0.5 and 0.25 of this size are exact in 32 bits as well, so the rows can be
    // compared with == although the sink's format is narrower than the source's.
    write(source, countingUp(5, 0.5));
    EXPECT_TRUE(settles(countingUp(5, 0.5)));
    write(source, countingUp(3000, 0.25));
    EXPECT_TRUE(settles(countingUp(3000, 0.25)));

    // A resize alone is mirrored too, and rows that it adds are the default everywhere.
    source->resize(3, true);
    EXPECT_TRUE(settles({0.0, 0.25, 0.5}));
    source->resize(5, true);
    // Before it shrank, the source held 0.75 and 1.0 in the two rows that come back here. They
    // have to arrive as 0.0, not as what was left in memory.
    EXPECT_TRUE(settles({0.0, 0.25, 0.5, 0.0, 0.0}));
    // The rows were converted on arrival; the sink did not take over the 64 bit format of its
    // source.
    EXPECT_EQ(sink->getCpuBuffer()->getFormat()->fullName(), "Real:32bit");
}

TEST_F(RemoteDevices, CoalesceChangesWhileAnUpdateIsOnItsWay) {
    vyrData::Buffer* source = addBuffer(place("Source"), "rows", "Real");
    vyrData::Buffer* sink = addBuffer(place("Sink"), "rows", "Real");
    connect()->bindBuffer(sink, "Source.rows");
    ASSERT_TRUE(pumpUntil([&] { return accepted()->getNumBuffers() == 1 && accepted()->getNumQueuedMessages() == 0; }));

    // Gives both Buffers their two rows beforehand, so that the loop below changes contents only
    // and no resize adds to its messages.
    write(source, {0.0, 0.0});
    // The queue has to be empty here, or the count after the loop would include this update.
    ASSERT_TRUE(pumpUntil([&] { return rowsOf(sink).size() == 2 && accepted()->getNumQueuedMessages() == 0; }));

    vyr::test::StreamCapture output(std::cout);
    // Rows are written in place between update() and commit(), as write() would resize as well.
    // Each pass is then exactly one commit.
    vyrData::CpuBuffer* rows = source->getCpuBuffer();
    for (double first : {1.0, 2.0, 3.0, 4.0}) {
        rows->update();
        static_cast<double*>(rows->ptr())[0] = first;
        static_cast<double*>(rows->ptr())[1] = first + 1;
        rows->commit();
    }
    EXPECT_EQ(occurrences(output.take(), "---------------> Skipping buffer update"), 2);
    // Four commits without a pump in between leave one message, not four.
    EXPECT_EQ(accepted()->getNumQueuedMessages(), 1);

    // The update has not begun to go, so it carries the state of the end, and no more is sent.
    EXPECT_TRUE(pumpUntil([&] { return rowsOf(sink) == std::vector{4.0, 5.0}; }));
    EXPECT_TRUE(pumpUntil([&] { return accepted()->getNumQueuedMessages() == 0; }));
}

TEST_F(RemoteDevices, FollowTheirPathToAnotherBufferEvenWithAnUpdateOnItsWay) {
    vyr::Component* owner = place("Source");
    vyrData::Buffer* first = addBuffer(owner, "rows", "Real");
    vyrData::Buffer* sink = addBuffer(place("Sink"), "rows", "Real");
    connect()->bindBuffer(sink, "Source.rows");
    ASSERT_TRUE(pumpUntil([&] { return accepted()->getNumBuffers() == 1 && accepted()->getNumQueuedMessages() == 0; }));

    write(first, {1.0});
    // Makes sure that the update of the first Buffer is still waiting. No pump follows until the
    // path leads elsewhere, so the rebind meets an unsent update.
    ASSERT_EQ(accepted()->getNumQueuedMessages(), 1);
    // first is a plain pointer that holds no reference, so it is not used after this.
    owner->removeObject(first);
    vyrData::Buffer* second = addBuffer(owner, "rows", "Real");
    write(second, {2.0, 3.0});
    // Looks the path up again, so it has to come after the second Buffer has taken its place at
    // Source.rows. The sink must end with the two rows of the second Buffer, not with the 1.0 that
    // was queued.
    accepted()->rebind();
    EXPECT_TRUE(pumpUntil([&] { return rowsOf(sink) == std::vector{2.0, 3.0}; }));
}

TEST_F(RemoteDevices, FollowTheirPathToAnotherBufferOfTheSameHistory) {
    vyr::Component* owner = place("Source");
    vyrData::Buffer* first = addBuffer(owner, "rows", "Real");
    vyrData::Buffer* sink = addBuffer(place("Sink"), "rows", "Real");
    connect()->bindBuffer(sink, "Source.rows");
    write(first, {1.0, 2.0});
    ASSERT_TRUE(pumpUntil([&] { return rowsOf(sink) == std::vector{1.0, 2.0}; }));

    // The same changes, so the second Buffer has come as far as the first.
    owner->removeObject(first);
    // Both Buffers get one write of two rows, so neither the number of changes nor the size tells
    // them apart. If the rebind went by those, the sink would keep 1.0 and 2.0.
    vyrData::Buffer* second = addBuffer(owner, "rows", "Real");
    write(second, {3.0, 4.0});
    accepted()->rebind();
    EXPECT_TRUE(pumpUntil([&] { return rowsOf(sink) == std::vector{3.0, 4.0}; }));
}

// Each side streams its Buffer into the other's, so on one connection each Buffer both sends and takes rows. A Buffer
// that sent back the rows it took would echo them for ever.
TEST_F(RemoteDevices, MirrorTwoBuffersIntoEachOtherOnOneConnection) {
    vyrData::Buffer* near = addBuffer(place("Near"), "rows", "Real:64bit");
    vyrData::Buffer* far = addBuffer(place("Far"), "rows", "Real:32bit");
    Device* link = connect();
    link->bindBuffer(near, "Far.rows");
    accepted()->bindBuffer(far, "Near.rows");
    // Both bindings have to be through before changes are counted, or their first updates would be
    // counted too.
    pump(100);
    ASSERT_EQ(m_host->getNumRemoteDevices(), 1);
    // A binding counts once at the device that made it and once at its peer, so two bindings give
    // 4.
    ASSERT_EQ(link->getNumBuffers() + accepted()->getNumBuffers(), 4);
    int changes = 0;
    // The events are given the address of this local, so it has to be taken off both Buffers
    // before the test ends.
    const vyr::Callback1<vyrData::Buffer*> count = [&](vyrData::Buffer* /*buffer*/) { ++changes; };
    for (vyrData::Buffer* buffer : {near, far})
        buffer->getUpdateEvent().addCallback(&count);

    write(near, {1.0, 2.0});
    EXPECT_TRUE(pumpUntil([&] { return rowsOf(far) == std::vector{1.0, 2.0}; }));
    write(far, {3.0});
    EXPECT_TRUE(pumpUntil([&] { return rowsOf(near) == std::vector{3.0}; }));
    // The rows have arrived already; the further rounds give an echo time to show up in the count.
    pump(100);
    // Each write is a resize and a commit, and each arrival a resize and a commit of the other Buffer.
    EXPECT_EQ(changes, 8);
    EXPECT_EQ(link->getNumQueuedMessages() + accepted()->getNumQueuedMessages(), 0);
    for (vyrData::Buffer* buffer : {near, far})
        buffer->getUpdateEvent().removeCallback(&count);
}

TEST_F(RemoteDevices, MirrorAValueBothWaysAndKeepThePairing) {
    vyr::Value<double>* remote = addValue(place("Server"), "time", 1.5);
    vyr::ref_ptr<vyr::Component> loaded = loadChildren(vyr::VyrString::format(R"(
        <Value name="time" type="Real" value="0"/>
        <Device type="Network" name="Link" address="127.0.0.1" port="%u">
            <Binding local="time" remote="Server.time"/>
        </Device>)",
                                                                              m_host->port()));
    auto* link = dynamic_cast<Device*>(loaded->getObject("Link"));
    ASSERT_NE(link, nullptr);
    // Shares ownership with the fixture, whose destructor then unregisters this link like one made
    // by connect().
    m_clients.emplace_back(link);
    vyr::AbstractValue* local = vyr::valueOf(loaded->getObject("time"));
    ASSERT_NE(local, nullptr);
    const auto content = [local] { return local->get<double>(); };
    // Holds without a pump: the binding is resolved while the description is loaded.
    EXPECT_EQ(link->getNumValues(), 1);
    EXPECT_TRUE(link->getObjects().empty()) << "the binding has taken itself off";

    // The side that was asked sends its content first.
    EXPECT_TRUE(pumpUntil([&] { return content() == 1.5; }));
    // The second pass shows that the pairing outlives an exchange in both directions: 2.5 goes out
    // and 12.5 comes back, then 3.5 and 13.5.
    for (double next : {2.5, 3.5}) {
        const vyr::ref_ptr<vyr::Value<double>> request = new vyr::Value<double>("request", next);
        local->set(request.get());
        EXPECT_TRUE(pumpUntil([&] { return remote->get() == next; }));
        remote->set(next + 10);
        EXPECT_TRUE(pumpUntil([&] { return content() == next + 10; }));
    }
    EXPECT_EQ(link->getNumQueuedMessages(), 0);
    EXPECT_EQ(accepted()->getNumQueuedMessages(), 0) << "a received value is not sent back";
}

TEST_F(RemoteDevices, PairValuesThatEitherSideBound) {
    vyr::Component* server = place("Server");
    vyr::Component* client = place("Client");
    vyr::Value<int>* serverA = addValue(server, "a", 1);
    vyr::Value<int>* clientA = addValue(client, "a", 0);
    vyr::Value<int>* serverB = addValue(server, "b", 0);
    vyr::Value<int>* clientB = addValue(client, "b", 2);
    Device* link = connect();
    link->addObject(new Device::Binding(link, "Client.a", "Server.a"));
    // This pairing has to be complete before the other side binds. Bindings that both sides make
    // at once end the connection, as DropAConnectionOnWhichBothSidesBoundValuesAtOnce shows.
    ASSERT_TRUE(pumpUntil([&] { return clientA->get() == 1; }));
    accepted()->addObject(new Device::Binding(accepted(), "Server.b", "Client.b"));
    // The side that binds receives first: the client took the 1 of Server.a, and here the server
    // takes the 2 of Client.b.
    ASSERT_TRUE(pumpUntil([&] { return serverB->get() == 2; }));

    clientA->set(3);
    clientB->set(4);
    // Waits for both changes, so that those of the server below do not cross them on the way.
    EXPECT_TRUE(pumpUntil([&] { return serverA->get() == 3 && serverB->get() == 4; }));
    serverA->set(5);
    serverB->set(6);
    EXPECT_TRUE(pumpUntil([&] { return clientA->get() == 5 && clientB->get() == 6; }));
}

TEST_F(RemoteDevices, CountTheirBuffersAtEachRebind) {
    vyrData::Buffer* sink = addBuffer(place("Sink"), "rows", "Real");
    Device* link = connect();
    // There is no Source in the tree. The binding is counted all the same, as the count is about
    // what this side has bound.
    link->bindBuffer(sink, "Source.rows");
    vyr::test::StreamCapture output(std::cout);
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        // The scope ends with each pass. The line is expected whether rebinding is enabled in it
        // or not.
        const vyr::RebindScope scope(enabled);
        link->rebind();
        EXPECT_THAT(output.take(), HasSubstr(link->getPath() + ": Rebinding 1 buffers\n"));
    }
}

TEST_F(RemoteDevices, BindNothingButValuesAndBuffers) {
    // A plain component, so the local path does lead to an object, but to one without content to
    // mirror.
    place("Client");
    Device* link = connect();
    vyr::test::LogCapture log(vyr::Notify::NOTIFY_WARNING);
    link->addObject(new Device::Binding(link, "Client", "Server.a"));
    EXPECT_THAT(log.take(), HasSubstr("'Client' is neither a value nor a buffer, so it is not bound"));
    // A binding takes itself off even when it could not bind anything.
    EXPECT_TRUE(link->getObjects().empty());
    EXPECT_EQ(link->getNumValues() + link->getNumBuffers() + link->getNumQueuedMessages(), 0);
}

TEST_F(RemoteDevices, PairAValueOnlyOnceOnAConnection) {
    vyr::Value<double>* remote = addValue(place("Server"), "time", 1.5);
    vyr::Value<double>* local = addValue(place("Client"), "time", 0.0);
    Device* link = connect();
    // The second binding is an error. With this guard it is only logged, so the test can go on and
    // check that the first pairing still works.
    const vyr::test::ErrorsDoNotThrow errorsDoNotThrow;
    vyr::test::LogCapture log;
    for (int twice = 0; twice < 2; ++twice)
        link->addObject(new Device::Binding(link, "Client.time", "Server.time"));
    EXPECT_THAT(log.take(), HasSubstr("'@Client.time' is mirrored on this connection already"));
    EXPECT_EQ(link->getNumValues(), 1);

    // With a second pairing the two sides would echo every change, and this one would be lost among the echoes.
    EXPECT_TRUE(pumpUntil([&] { return local->get() == 1.5; }));
    remote->set(7.0);
    EXPECT_TRUE(pumpUntil([&] { return local->get() == 7.0; }));
    // The queues would not run empty if the two sides kept answering each other.
    EXPECT_TRUE(pumpUntil([&] { return link->getNumQueuedMessages() + accepted()->getNumQueuedMessages() == 0; }));
}

TEST_F(RemoteDevices, DropAConnectionOnWhichBothSidesBoundValuesAtOnce) {
    vyr::Component* server = place("Server");
    vyr::Component* client = place("Client");
    addValue(server, "a", 1);
    addValue(client, "a", 0);
    addValue(server, "b", 0);
    addValue(client, "b", 2);
    Device* link = connect();
    Device* other = accepted();

    vyr::test::LogCapture log(vyr::Notify::NOTIFY_WARNING);
    // No pump runs between the two bindings, so neither side has heard of the other's when it
    // makes its own.
    link->addObject(new Device::Binding(link, "Client.a", "Server.a"));
    other->addObject(new Device::Binding(other, "Server.b", "Client.b"));
    // The accepted device leaves its host, and below the client's end has lost its socket too, so
    // neither side keeps half a connection.
    EXPECT_TRUE(pumpUntil([&] { return m_host->getNumRemoteDevices() == 0; }));
    EXPECT_THAT(log.take(), HasSubstr("both sides bound values at once"));
    EXPECT_EQ(link->getSocket(), nullptr);
}

TEST_F(RemoteDevices, RefuseToBindWhatHoldsAddresses) {
    vyr::Component* client = place("Client");
    Device* link = connect();
    // An address means nothing in another process, so each of these formats has to be refused
    // before anything is sent.
    for (const char* format : {"String", "Name", "Pointer", "ObjectPointer", "EntityPtr", "Mutex"}) {
        SCOPED_TRACE(format);
        const vyr::ref_ptr<vyr::AbstractValue> value = new vyr::AbstractValue("value", vyrData::getFormat(format));
        client->addObject(value);
        // bindValue() is given no path, so the value has to carry its remote path beforehand.
        value->bind(vyr::Path("Server.value"));
        EXPECT_THAT(vyr::test::failureOf([&] { link->bindValue(value); }), HasSubstr("can not be mirrored"));
        // The value of the next format goes in under the same name.
        client->removeObject(value);
    }
    vyrData::Buffer* entities = addBuffer(client, "entities", "EntityPtr");
    EXPECT_THAT(vyr::test::failureOf([&] { link->bindBuffer(entities, "Server.entities"); }),
                HasSubstr("the elements of EntityPtr are no plain data"));
    {
        // The same call again, now without an exception. It has to stop at the error here too, or
        // the Buffer would be bound after all.
        const vyr::test::ErrorsDoNotThrow goOn;
        const vyr::test::LogCapture log(vyr::Notify::NOTIFY_ERROR);
        link->bindBuffer(entities, "Server.entities");
    }
    // Checked after both ways of failing: a refused binding leaves no entry and no message behind.
    EXPECT_EQ(link->getNumValues(), 0);
    EXPECT_EQ(link->getNumBuffers(), 0);
    EXPECT_EQ(link->getNumQueuedMessages(), 0);

    // Entity pointers that are only indices may cross.
    vyrData::Buffer* indices = addBuffer(client, "indices", "EntityPtr:IndexOnly");
    link->bindBuffer(indices, "Server.indices");
    EXPECT_EQ(link->getNumBuffers(), 1);
}

TEST_F(RemoteDevices, AreLoadedFromCheckedDescriptions) {
    // The attributes are a format string in which %u stands for the port of the test's host, and
    // the error is a part of the expected message. Cases without %u leave the argument unused.
    struct Case {
        const char* attributes;
        const char* bindings;
        const char* error;
    };
    // Ports run from 1 to 65535, so 0 and 65536 are the nearest numbers outside. "33x" begins with
    // a valid number, so reading only the leading digits would let it pass.
    const std::vector<Case> cases = {
        {R"(address="127.0.0.1" port="%u")", "", "Must specify a name for the device!"},
        {R"(name="Link" port="%u")", "", "Must specify a address for the device!"},
        {R"(name="Link" address="127.0.0.1")", "", "Must specify a port for the device!"},
        {R"(name="Link" address="127.0.0.1" port="0")", "", "not '0'"},
        {R"(name="Link" address="127.0.0.1" port="65536")", "", "not '65536'"},
        {R"(name="Link" address="127.0.0.1" port="-1")", "", "not '-1'"},
        {R"(name="Link" address="127.0.0.1" port="33x")", "", "not '33x'"},
        {R"(name="Link" address="127.0.0.1" port="%u")", R"(<Binding remote="a"/>)",
         "Binding does not have a local binding!"},
        {R"(name="Link" address="127.0.0.1" port="%u")", R"(<Binding local="a"/>)",
         "Binding does not have a remote binding!"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.error);
        const vyr::VyrString attributes = vyr::VyrString::format(test.attributes, m_host->port());
        const std::string xml = "<Device type=\"Network\" " + attributes + ">" + test.bindings + "</Device>";
        EXPECT_THAT(vyr::test::failureOf([&] { loadChildren(xml); }), HasSubstr(test.error));
    }
    // Refused before any connection was made.
    EXPECT_FALSE(pumpUntil([&] { return m_host->getNumRemoteDevices() > 0; }));

    // Nothing listens on port 1.
    EXPECT_THAT(vyr::test::failureOf([] { static_cast<void>(vyr::ref_ptr<Device>(new Device("127.0.0.1", 1))); }),
                HasSubstr("Could not set up socket with server 127.0.0.1:1, '"));
}

TEST_F(RemoteDevices, AreChildrenOfTheirHostWhileConnected) {
    vyr::HostDevice* host = vyr::HostDevice::instance();
    EXPECT_EQ(host, vyr::HostDevice::instance());
    EXPECT_EQ(host->getName(), "Host");
    EXPECT_EQ(host->getPort(), 3333);
    EXPECT_EQ(vyr::root()->getObject("Host"), host);
    EXPECT_EQ(host->getPrimaryDevice(), vyr::CpuDevice::instance());

    Device* link = connect();
    // Both devices are in one process but under different hosts: the client under the process's
    // own, the accepted one under the test's.
    EXPECT_EQ(link->getContext(), host);
    EXPECT_EQ(accepted()->getContext(), m_host.get());
    EXPECT_EQ(link->getType(), vyr::Device::REMOTE);
    EXPECT_EQ(link->getTypeName(), "Remote");
    // Both ends run on the same machine, so the byte order learned from the peer has to be that of
    // the local CPU.
    EXPECT_EQ(link->getByteOrder(), vyr::CpuDevice::instance()->getByteOrder());

    // A peer that goes away is noticed by the next pump.
    vyr::test::StreamCapture output(std::cout);
    // Closes the client's end only. The test's host is told nothing and has to find out from the
    // connection while it is pumped. link stays valid, as m_clients still holds it.
    host->unregisterRemoteDevice(link);
    EXPECT_TRUE(pumpUntil([&] { return m_host->getNumRemoteDevices() == 0; }));
    EXPECT_THAT(output.take(), HasSubstr(" closed\n"));
    EXPECT_EQ(link->getContext(), nullptr);
}

// Runs in a process of its own, because what is tested is the exit with a connection still open.
// RemoteTest would unregister the devices first, so it is not used here.
TEST(RemoteDevicesAtExit, GoDownWithTheTreeWhileTheyAreConnected) {
    vyr::test::inFreshProcess([] {
        // No fixture has set up the library in this process, so it has to happen before the first
        // object is made.
        vyrCore::init();
        auto* host = new TestHost;
        const vyr::ref_ptr<vyr::Component> place = new vyr::Component("Exit");
        vyr::root()->addObject(place);
        auto* source = new vyrData::Buffer("source", vyrData::getFormat("Real"), nullptr);
        auto* sink = new vyrData::Buffer("sink", vyrData::getFormat("Real"), nullptr);
        place->addObject(source);
        place->addObject(sink);
        // Written before the binding exists, so the rows have to come with the first update rather
        // than with a later change.
        write(source, {1.0, 2.0});
        const vyr::ref_ptr<Device> link = new Device("127.0.0.1", host->port());
        link->bindBuffer(sink, "Exit.source");
        // Stands in for pumpUntil(), which belongs to the fixture. It is bounded, so a sink that
        // stays empty fails the comparison below instead of hanging the process.
        for (int round = 0; round < 100000 && sink->size() == 0; ++round) {
            host->acceptConnection();
            host->transferMessages();
            vyr::HostDevice::instance()->transferMessages();
        }
        // The inner parentheses keep the macro from splitting its argument at the comma. Nothing
        // is unregistered after this: the local references go, and the tree comes down with both
        // devices still connected.
        EXPECT_EQ(rowsOf(sink), (std::vector{1.0, 2.0}));
    });
}

} // namespace

} // namespace vyrNet::test
