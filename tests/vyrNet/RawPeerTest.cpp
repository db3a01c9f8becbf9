#include <vyr/device/CpuDevice.h>
#include <vyr/object/RebindScope.h>
#include <vyrData/CpuBuffer.h>
#include <vyrNet/RemoteBuffer.h>

#include "Loopback.h"
#include "Remote.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>

#include <array>
#include <bit>
#include <cstring>
#include <fstream>
#include <iostream>
#include <list>
#include <random>
#include <sstream>

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace vyrNet::test {

namespace {

using testing::HasSubstr;

constexpr int MAX_WAIT_MILLISECONDS = 10000;

// The wire format, written out here as a peer of another make would: big-endian words, strings with their length.

std::string word(std::uint32_t value) {
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string text(const std::string& characters) {
    return word(static_cast<std::uint32_t>(characters.size())) + characters;
}

std::string message(std::uint32_t type, const std::string& payload) {
    return word(type) + word(static_cast<std::uint32_t>(payload.size())) + payload;
}

template <typename T>
std::string littleEndian(T value) {
    static_assert(std::endian::native == std::endian::little);
    std::string bytes(sizeof(T), '\0');
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

template <typename T>
std::string bigEndian(T value) {
    const std::string bytes = littleEndian(value);
    return {bytes.rbegin(), bytes.rend()};
}

/// A peer that speaks the protocol from raw bytes, as a process of the other byte order.
class Peer {
public:
    explicit Peer(std::uint16_t port) : m_socket(RawSocket::connectTo(port)) {}

    void send(const std::string& bytes) const { m_socket.sendAll(bytes); }
    /// Throws when the bytes do not come within a generous bound, so that a fault fails the test instead of hanging it.
    [[nodiscard]] std::string receive(std::size_t count) const {
        pollfd polled{m_socket.descriptor(), POLLIN, 0};
        if (::poll(&polled, 1, MAX_WAIT_MILLISECONDS) != 1)
            throw std::runtime_error("the host sent nothing");
        return m_socket.receiveExactly(count);
    }

    /// Bytes that have arrived and wait to be read.
    [[nodiscard]] std::size_t pending() const {
        int count = 0;
        return ::ioctl(m_socket.descriptor(), FIONREAD, &count) == 0 ? static_cast<std::size_t>(count) : 0;
    }

    /// What has arrived, without waiting.
    [[nodiscard]] std::string available() const {
        std::string bytes;
        char block[4096];
        for (ssize_t got = 0; (got = ::recv(m_socket.descriptor(), block, sizeof block, MSG_DONTWAIT)) > 0;)
            bytes.append(block, static_cast<std::size_t>(got));
        return bytes;
    }

    /// Whether the host has closed the connection; what it sent before is read and dropped.
    [[nodiscard]] bool isClosed() const {
        char block[4096];
        ssize_t got = 0;
        while ((got = ::recv(m_socket.descriptor(), block, sizeof block, MSG_DONTWAIT)) > 0) {
        }
        return got == 0 || (got < 0 && errno != EAGAIN);
    }

    RawSocket& socket() { return m_socket; }

private:
    RawSocket m_socket;
};

class RawPeers : public RemoteTest {
protected:
    RawPeers() {
        vyr::Component* raw = place("Raw");
        m_rows = addBuffer(raw, "rows", "Real:64bit");
        m_speed = addValue(raw, "speed", 4.5);
        m_label = new vyr::AbstractValue("label", vyrData::getFormat("String"));
        raw->addObject(m_label);
        m_entities = addBuffer(raw, "entities", "EntityPtr");
        write(m_rows, {1.0, 2.0, 3.0});
    }

    /// A peer that the host has accepted and greeted, and that has answered with the byte order `order`.
    Peer& join(char order = '\1') {
        const std::size_t before = m_host->getNumRemoteDevices();
        Peer& peer = m_peers.emplace_back(m_host->port());
        EXPECT_TRUE(pumpUntil([&] { return m_host->getNumRemoteDevices() > before; }));
        EXPECT_EQ(peer.receive(1), std::string(1, '\0')) << "this process is little-endian";
        peer.send(std::string(1, order));
        EXPECT_TRUE(pumpUntil([&] { return accepted()->isReady(); }));
        return peer;
    }

    /// Pumps until the peer has as many bytes as expected, and compares them.
    void expectMessage(const Peer& peer, const std::string& expected) {
        EXPECT_TRUE(pumpUntil([&] { return peer.pending() >= expected.size(); }));
        EXPECT_EQ(peer.receive(expected.size()), expected);
    }

    /// Reads while it pumps, until that many bytes have come.
    std::string collect(const Peer& peer, std::size_t count) {
        std::string bytes;
        EXPECT_TRUE(pumpUntil([&] {
            bytes += peer.available();
            return bytes.size() >= count;
        }));
        return bytes;
    }

    std::list<Peer> m_peers;
    vyrData::Buffer* m_rows;
    vyr::Value<double>* m_speed;
    vyr::ref_ptr<vyr::AbstractValue> m_label;
    vyrData::Buffer* m_entities;
};

TEST_F(RawPeers, ReadOurBytesAndSendTheirsOneAtATimeInTheOtherByteOrder) {
    Peer& peer = join();
    Device* device = accepted();
    EXPECT_EQ(device->getByteOrder(), vyr::Device::BIG_ENDIAN_ORDER);

    // A bind that trickles in, byte by byte.
    vyr::test::StreamCapture output(std::cout);
    for (char byte : message(0x800, word(7) + text("Raw.rows") + text("Real") + text("64bit"))) {
        peer.send(std::string(1, byte));
        pump();
    }
    EXPECT_THAT(output.take(), HasSubstr("Bound buffer 'Raw.rows' to id 7\n"));
    expectMessage(peer, message(0x900, word(7) + word(3) + word(0) + bigEndian(1.0) + bigEndian(2.0) + bigEndian(3.0)));

    peer.send(message(0x600, word(0) + text("Raw.speed") + text("Real")));
    expectMessage(peer, message(0x700, word(0) + littleEndian(4.5)));
    peer.send(message(0x700, word(0) + bigEndian(6.25)));
    EXPECT_TRUE(pumpUntil([&] { return m_speed->get() == 6.25; }));
    m_speed->set(8.0);
    // Values go in their sender's byte order. Not the value that it received: that is never sent back.
    expectMessage(peer, message(0x700, word(0) + littleEndian(8.0)));

    // This side binds, and the peer streams in the format that it was asked for, and in this side's byte order.
    vyr::Component* raw = place("Mirror");
    vyrData::Buffer* copy = addBuffer(raw, "copy", "Real:32bit");
    device->bindBuffer(copy, "Their.rows");
    // Its id counts the buffers of both kinds on this side.
    expectMessage(peer, message(0x800, word(1) + text("Their.rows") + text("Real") + text("32bit")));
    peer.send(message(0x900, word(1) + word(2) + word(0) + littleEndian(1.5f) + littleEndian(2.5f)));
    EXPECT_TRUE(pumpUntil([&] { return rowsOf(copy) == std::vector{1.5, 2.5}; }));
    EXPECT_EQ(peer.available(), "");
}

// The type name in a bind is the peer's own: the format is looked up in the Buffer's type.
TEST_F(RawPeers, WhoNameTheTypeOfABufferTheirOwnWayGetItsRows) {
    Peer& peer = join();
    peer.send(message(0x800, word(0) + text("Raw.rows") + text("Double") + text("32bit")));
    expectMessage(peer,
                  message(0x900, word(0) + word(3) + word(0) + bigEndian(1.0f) + bigEndian(2.0f) + bigEndian(3.0f)));
}

// A Buffer that both sides bind on one connection takes the peer's rows through the binding of this side and streams
// its own through the peer's, each in the format that its binder asked for. The rows that it takes are not sent back.
TEST_F(RawPeers, WhoBindABufferThatThisSideBindsTooGetItsRowsAndSendTheirs) {
    struct Case {
        const char* what;
        bool peerFirst;
        const char* format;
        std::string (*row)(double);
    };
    const std::vector<Case> cases = {
        {"this side first", false, "64bit", [](double row) { return bigEndian(row); }},
        {"the peer first, in another format", true, "32bit",
         [](double row) { return bigEndian(static_cast<float>(row)); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Peer& peer = join();
        Device* device = accepted();
        vyr::Component* owner = place(test.peerFirst ? "PeerFirst" : "OursFirst");
        vyrData::Buffer* both = addBuffer(owner, "rows", "Real:64bit");
        write(both, {1.0, 2.0});
        // Each side's id is the size of its own table.
        const std::uint32_t ours = test.peerFirst ? 1 : 0;
        const std::uint32_t theirs = test.peerFirst ? 0 : 1;
        const auto bindHere = [&] {
            device->bindBuffer(both, "Their.rows");
            expectMessage(peer, message(0x800, word(ours) + text("Their.rows") + text("Real") + text("64bit")));
        };
        const auto bindThere = [&] {
            peer.send(message(0x800, word(theirs) + text(owner->getName().str() + ".rows") + text("Real") +
                                         text(test.format)));
            expectMessage(peer, message(0x900, word(theirs) + word(2) + word(0) + test.row(1.0) + test.row(2.0)));
        };
        test.peerFirst ? (bindThere(), bindHere()) : (bindHere(), bindThere());
        EXPECT_EQ(device->getNumBuffers(), 2u);

        peer.send(
            message(0x900, word(ours) + word(3) + word(0) + littleEndian(7.0) + littleEndian(8.0) + littleEndian(9.0)));
        EXPECT_TRUE(pumpUntil([&] { return rowsOf(both) == std::vector{7.0, 8.0, 9.0}; }));
        pump();
        EXPECT_EQ(peer.available(), "");
        write(both, {5.0});
        expectMessage(peer, message(0x900, word(theirs) + word(1) + word(0) + test.row(5.0)));

        // A Buffer that is gone takes no more rows, and sends none.
        owner->removeObject(both);
        peer.send(message(0x900, word(ours) + word(1) + word(0) + littleEndian(6.0)));
        pump();
        EXPECT_EQ(peer.available(), "");
        EXPECT_EQ(m_host->getNumRemoteDevices(), m_peers.size());
    }
}

// The copy of a Buffer that both sides bind streams from the Buffer at its path, which may come to be another one. The
// binding of this side stays with the Buffer that it bound.
TEST_F(RawPeers, WhoBindABufferThatThisSideBindsTooKeepBothBindingsWhenItsPathMoves) {
    Peer& peer = join();
    Device* device = accepted();
    vyr::Component* owner = place("Moving");
    const vyr::ref_ptr<vyrData::Buffer> bound = addBuffer(owner, "rows", "Real:64bit");
    write(bound.get(), {1.0});
    device->bindBuffer(bound.get(), "Their.rows");
    expectMessage(peer, message(0x800, word(0) + text("Their.rows") + text("Real") + text("64bit")));
    peer.send(message(0x800, word(1) + text("Moving.rows") + text("Real") + text("64bit")));
    expectMessage(peer, message(0x900, word(1) + word(1) + word(0) + bigEndian(1.0)));

    // The same changes, so that the copy takes the new Buffer's rows.
    owner->removeObject(bound.get());
    vyrData::Buffer* next = addBuffer(owner, "rows", "Real:64bit");
    write(next, {2.0});
    {
        const vyr::RebindScope enabled(true);
        device->rebind();
    }
    expectMessage(peer, message(0x900, word(1) + word(1) + word(0) + bigEndian(2.0)));

    peer.send(message(0x900, word(0) + word(1) + word(0) + littleEndian(9.0)));
    EXPECT_TRUE(pumpUntil([&] { return rowsOf(bound.get()) == std::vector{9.0}; }));
    EXPECT_EQ(rowsOf(next), std::vector{2.0});
    pump();
    EXPECT_EQ(peer.available(), "");
    EXPECT_EQ(device->getNumBuffers(), 2u);
}

// What the host says of a peer as it comes and goes.
TEST_F(RawPeers, AreGreetedAndSeenOffInTheOutput) {
    vyr::test::StreamCapture output(std::cout);
    Peer& peer = join();
    Device* device = accepted();
    std::ostringstream socket;
    socket << static_cast<const void*>(device->getSocket());
    const std::string greeting = output.take();
    EXPECT_THAT(greeting, HasSubstr("Connection accepted! socket: " + socket.str() +
                                    ", addr: 16777343:" + std::to_string(peer.socket().localPort()) + "\n"));
    EXPECT_THAT(greeting, HasSubstr("Got remote byte order: 1\n"));
    EXPECT_EQ(device->getName(), "Network device: 127.0.0.1");

    peer.socket().close();
    EXPECT_TRUE(pumpUntil([&] { return m_host->getNumRemoteDevices() == 0; }));
    const std::string farewell = output.take();
    EXPECT_THAT(farewell, HasSubstr("Remote socket " + socket.str() + " closed\n"));
    EXPECT_THAT(farewell, HasSubstr("Destroying network device: "));
}

TEST_F(RawPeers, AreAcceptedOneACall) {
    // The first call only starts to listen.
    vyr::test::StreamCapture output(std::cout);
    const vyr::ref_ptr<TestHost> host = new TestHost;
    EXPECT_NE(host->getServerSocket(), nullptr);
    EXPECT_EQ(output.take(), "");

    const RawSocket first = RawSocket::connectTo(host->port());
    const RawSocket second = RawSocket::connectTo(host->port());
    for (int round = 0; round < 100000 && host->getNumRemoteDevices() < 2; ++round) {
        const std::size_t before = host->getNumRemoteDevices();
        host->acceptConnection();
        EXPECT_LE(host->getNumRemoteDevices(), before + 1);
    }
    EXPECT_EQ(host->getNumRemoteDevices(), 2);
    for (Device* device : host->devices())
        host->unregisterRemoteDevice(device);
    vyr::root()->removeObject(host.get());
}

TEST_F(RawPeers, GetWholeMessagesWhenABindComesWhileAnUpdateIsHalfSent) {
    Peer& peer = join();
    Device* device = accepted();
    const std::size_t rows = 4 << 20;
    vyrData::Buffer* big = addBuffer(place("Big"), "rows", "Real:64bit");
    big->resize(rows, true);
    peer.send(message(0x800, word(0) + text("Big.rows") + text("Real") + text("64bit")));
    // The peer reads nothing yet, so the update stops part of the way.
    pump(100);
    ASSERT_EQ(device->getNumQueuedMessages(), 1);

    vyrData::Buffer* copy = addBuffer(place("Mirror"), "copy", "Real");
    device->bindBuffer(copy, "Their.rows");
    const std::string bind = message(0x800, word(1) + text("Their.rows") + text("Real") + text("64bit"));
    const std::string update = message(0x900, word(0) + word(rows) + word(0) + std::string(rows * 8, '\0'));
    EXPECT_TRUE(collect(peer, update.size() + bind.size()) == update + bind);
}

TEST_F(RawPeers, GetAResizeAndACommitInOneUpdateWhileNoneOfItHasGone) {
    Peer& peer = join();
    peer.send(message(0x800, word(0) + text("Raw.rows") + text("Real") + text("64bit")));
    expectMessage(peer, message(0x900, word(0) + word(3) + word(0) + bigEndian(1.0) + bigEndian(2.0) + bigEndian(3.0)));

    // Each writes the rows after resizing, and the second grows the Buffer beyond the copy's storage.
    for (const std::size_t count : {2, 100}) {
        const std::vector<double> rows = mirroring::countingUp(count, 0.5);
        write(m_rows, rows);
        std::string content;
        for (double row : rows)
            content += bigEndian(row);
        expectMessage(peer, message(0x900, word(0) + word(static_cast<std::uint32_t>(count)) + word(0) + content));
        pump();
        EXPECT_EQ(peer.available(), "") << count << " rows were sent once";
    }
}

TEST_F(RawPeers, GetAFollowUpForAChangeOnceAnUpdateHasBegunToGo) {
    Peer& peer = join();
    const std::size_t rows = 4 << 20;
    vyrData::Buffer* big = addBuffer(place("Big"), "rows", "Real:64bit");
    big->resize(rows, true);
    peer.send(message(0x800, word(0) + text("Big.rows") + text("Real") + text("64bit")));
    pump(100);
    ASSERT_EQ(accepted()->getNumQueuedMessages(), 1);

    vyrData::CpuBuffer* cpu = big->getCpuBuffer();
    cpu->update();
    static_cast<double*>(cpu->ptr())[0] = 1.0;
    cpu->commit();
    // The first goes on with the rows as they were, and the second brings the change.
    const std::string head = word(0x900) + word(12 + rows * 8) + word(0) + word(rows) + word(0);
    const std::string zeros(rows * 8 - 8, '\0');
    const std::string first = head + std::string(8, '\0') + zeros;
    const std::string second = head + bigEndian(1.0) + zeros;
    EXPECT_TRUE(collect(peer, first.size() + second.size()) == first + second);
}

// Rows that a Buffer has but that no copy holds cost no memory, so a Buffer can outgrow a message cheaply, as long as
// no copy follows it there. Rows that nothing initializes go as zeros, never as what the heap held.
TEST_F(RawPeers, GetNoUpdateOfABufferThatHasOutgrownAMessageAndGoOn) {
    Peer& peer = join();
    vyr::Component* sparse = place("Sparse");
    const std::vector<vyrData::Buffer*> buffers = {addBuffer(sparse, "early", "Real:64bit"),
                                                   addBuffer(sparse, "late", "Real:64bit"),
                                                   addBuffer(sparse, "small", "Real:64bit")};
    for (std::uint32_t id = 0; id < buffers.size(); ++id) {
        peer.send(
            message(0x800, word(id) + text("Sparse." + buffers[id]->getName().str()) + text("Real") + text("64bit")));
        expectMessage(peer, message(0x900, word(id) + word(0) + word(0)));
    }
    constexpr std::size_t TOO_MANY = std::size_t(1) << 29;

    // Refused as the change is made, with an Error as any other.
    EXPECT_THAT(vyr::test::failureOf([&] { buffers[0]->resize(TOO_MANY, false); }),
                HasSubstr("more than one message can hold"));

    // Refused as the update is filled: the Buffer grew while its update waited, which the pump reports without ending
    // the connection.
    vyr::test::LogCapture log;
    buffers[1]->resize(2, false);
    buffers[1]->resize(TOO_MANY, false);
    pump();
    EXPECT_THAT(log.take(), HasSubstr(std::to_string(TOO_MANY) + " rows are more than one message can hold"));
    EXPECT_EQ(accepted()->getNumQueuedMessages(), 0);
    EXPECT_EQ(peer.available(), "");

    buffers[2]->resize(2, false);
    expectMessage(peer, message(0x900, word(2) + word(2) + word(0) + bigEndian(0.0) + bigEndian(0.0)));
}

// A bool that holds another byte than 0 or 1 cannot be read, and a peer may send any byte.
TEST_F(RawPeers, WhoSendFlagsOfAnyByteSetThemTrueOrFalse) {
    Peer& peer = join();
    Device* device = accepted();
    const auto byteOf = [](const void* element) { return *static_cast<const unsigned char*>(element); };

    vyr::Value<bool>* flag = addValue(m_places.front().get(), "flag", false);
    peer.send(message(0x600, word(0) + text("Raw.flag") + text("Bool")));
    expectMessage(peer, message(0x700, word(0) + std::string(1, '\0')));
    peer.send(message(0x700, word(0) + std::string(1, '\5')));
    EXPECT_TRUE(pumpUntil([&] { return byteOf(flag->ptr()) != 0; }));
    EXPECT_EQ(byteOf(flag->ptr()), 1);

    vyrData::Buffer* flags = addBuffer(place("Flags"), "rows", "Bool");
    device->bindBuffer(flags, "Their.flags");
    expectMessage(peer, message(0x800, word(0) + text("Their.flags") + text("Bool") + text("8bit")));
    peer.send(message(0x900, word(0) + word(3) + word(0) + std::string{'\5', '\0', '\xff'}));
    EXPECT_TRUE(pumpUntil([&] { return flags->size() == 3; }));
    vyrData::CpuBuffer* cpu = flags->getCpuBuffer();
    cpu->update();
    const auto* rows = static_cast<const unsigned char*>(cpu->ptr());
    EXPECT_EQ(std::vector<int>(rows, rows + 3), (std::vector<int>{1, 0, 1}));
}

TEST_F(RawPeers, WhoBreakTheProtocolAreDroppedWhileTheOthersAreServed) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* warning;
    };
    const std::vector<Case> cases = {
        {"unknown type", message(0x123, word(0)), "Unknown remote message: 291 (4 bytes)"},
        {"short payload", message(0x700, ""), "has a payload of 0 bytes"},
        {"value not bound", message(0x700, word(5) + bigEndian(1.0)), "updated the value 5, of 0"},
        {"string past the end", message(0x600, word(0) + word(0xffffffff) + "Raw"), "ends before its fields do"},
        {"extra bytes", message(0x600, word(0) + text("Raw.speed") + text("Real") + "!"), "bytes beyond its fields"},
        {"no such value", message(0x600, word(0) + text("Raw.none") + text("Real")), "which does not exist"},
        {"other type", message(0x600, word(0) + text("Raw.speed") + text("Int")), "as Int, which it is not"},
        {"id out of turn", message(0x600, word(3) + text("Raw.speed") + text("Real")), "bound values at once"},
        {"a path that is an expression", message(0x600, word(0) + text("Math.Mul(1, 2)") + text("Real")),
         "which does not exist"},
        {"string value", message(0x600, word(0) + text("Raw.label") + text("String")), "can not be mirrored"},
        {"entity pointers", message(0x800, word(0) + text("Raw.entities") + text("EntityPtr") + text("default")),
         "can not be mirrored"},
        {"no such format", message(0x800, word(0) + text("Raw.rows") + text("Real") + text("7bit")),
         "which it does not have"},
        {"rows not bound here", message(0x900, word(0) + word(1) + word(0) + littleEndian(1.0)),
         "which this side did not bind"},
    };

    // A peer that behaves, and stays.
    Peer& good = join();
    good.send(message(0x600, word(0) + text("Raw.speed") + text("Real")));
    expectMessage(good, message(0x700, word(0) + littleEndian(4.5)));

    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Peer& bad = join();
        vyr::test::LogCapture log(vyr::Notify::NOTIFY_WARNING);
        bad.send(test.bytes);
        EXPECT_TRUE(pumpUntil([&] { return m_host->getNumRemoteDevices() == 1; }));
        EXPECT_THAT(log.take(), HasSubstr(test.warning));
        EXPECT_TRUE(pumpUntil([&] { return bad.isClosed(); }));
    }

    m_speed->set(5.0);
    expectMessage(good, message(0x700, word(0) + littleEndian(5.0)));
}

// A peer may pair with any value, a Buffer's own size among them.
TEST_F(RawPeers, WhoAskForMoreRowsThanAnyProcessHoldsAreDroppedAndTheRowsStay) {
    Peer& peer = join();
    peer.send(message(0x600, word(0) + text("Raw.rows.numElements") + text("UInt")));
    expectMessage(peer, message(0x700, word(0) + littleEndian(std::uint64_t(3))));

    vyr::test::LogCapture log(vyr::Notify::NOTIFY_WARNING);
    peer.send(message(0x700, word(0) + bigEndian(std::uint64_t(1) << 61)));
    EXPECT_TRUE(pumpUntil([&] { return m_host->getNumRemoteDevices() == 0; }));
    EXPECT_THAT(log.take(), HasSubstr("Raw.rows: Can not hold 2305843009213693952 rows of 8 bytes"));
    EXPECT_EQ(m_rows->size(), 3u);
    EXPECT_EQ(rowsOf(m_rows), (std::vector{1.0, 2.0, 3.0}));
}

TEST_F(RawPeers, WhoSendNoiseAreDroppedWhileTheOthersAreServed) {
    Peer& good = join();
    Device* goodDevice = accepted();
    vyrData::Buffer* copy = addBuffer(place("Mirror"), "copy", "Real");
    goodDevice->bindBuffer(copy, "Their.rows");
    expectMessage(good, message(0x800, word(0) + text("Their.rows") + text("Real") + text("64bit")));

    // Headers of every type, with payloads whose words are small more often than not, so that they reach deep.
    std::mt19937 random(20260101);
    const std::array<std::uint32_t, 4> types = {0x600, 0x700, 0x800, 0x900};
    for (int round = 0; round < 200; ++round) {
        Peer& noisy = join(static_cast<char>(random() % 2));
        std::string payload;
        const std::size_t words = random() % 8;
        for (std::size_t i = 0; i < words; ++i)
            payload += random() % 2 ? word(random() % 12) : word(static_cast<std::uint32_t>(random()));
        payload += std::string(random() % 16, static_cast<char>(random()));
        noisy.send(message(types[random() % types.size()], payload));
        pump();
        noisy.socket().close();
        EXPECT_TRUE(pumpUntil([&] { return m_host->getNumRemoteDevices() == 1; }));
        m_peers.pop_back();
    }
    good.send(message(0x900, word(0) + word(1) + word(0) + littleEndian(6.5)));
    EXPECT_TRUE(pumpUntil([&] { return rowsOf(copy) == std::vector{6.5}; }));
}

TEST_F(RawPeers, WhoSendRowsBeyondTheirMessageAreDropped) {
    Peer& peer = join();
    Device* device = accepted();
    vyrData::Buffer* copy = addBuffer(place("Mirror"), "copy", "Real");
    write(copy, {9.0});
    device->bindBuffer(copy, "Their.rows");
    expectMessage(peer, message(0x800, word(0) + text("Their.rows") + text("Real") + text("64bit")));

    struct Case {
        const char* what;
        std::string payload;
    };
    const std::vector<Case> cases = {
        {"more rows than bytes", word(0) + word(2) + word(0) + littleEndian(1.0)},
        {"a first row past the rows", word(0) + word(1) + word(1) + littleEndian(1.0)},
        {"counts that overflow", word(0) + word(0xffffffff) + word(0xffffffff) + littleEndian(1.0)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Peer& bad = join();
        Device* badDevice = accepted();
        vyrData::Buffer* target = addBuffer(place(vyr::Name(std::string("Target") + test.what[0])), "rows", "Real");
        badDevice->bindBuffer(target, "Their.rows");
        vyr::test::LogCapture log(vyr::Notify::NOTIFY_WARNING);
        bad.send(message(0x900, test.payload));
        EXPECT_TRUE(pumpUntil([&] { return m_host->getNumRemoteDevices() == 1; }));
        EXPECT_THAT(log.take(), HasSubstr("The message ends before its fields do"));
        EXPECT_TRUE(rowsOf(target).empty());
    }
    EXPECT_EQ(rowsOf(copy), std::vector{9.0});

    // A first row beyond the rows that the copy has fills those between with the default.
    peer.send(message(0x900, word(0) + word(1) + word(2) + littleEndian(7.0) + littleEndian(7.0) + littleEndian(8.0)));
    EXPECT_TRUE(pumpUntil([&] { return rowsOf(copy).size() == 3; }));
    EXPECT_EQ(rowsOf(copy), (std::vector{9.0, 0.0, 8.0}));
}

/// Resident memory of this process, in bytes.
std::size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

TEST_F(RawPeers, WhoAnnounceMoreThanTheySendCostNothing) {
    Peer& good = join();
    Peer& liar = join();
    const std::size_t before = residentBytes();
    liar.send(word(0x900) + word(0xfffffff0) + word(0) + word(1));
    pump(100);
    EXPECT_LT(residentBytes(), before + (64 << 20)) << "memory follows the bytes that came";

    // Cut short, the message is dropped with its connection.
    vyr::test::StreamCapture output(std::cout);
    liar.socket().close();
    EXPECT_TRUE(pumpUntil([&] { return m_host->getNumRemoteDevices() == 1; }));
    EXPECT_THAT(output.take(), HasSubstr(" closed\n"));

    good.send(message(0x600, word(0) + text("Raw.speed") + text("Real")));
    expectMessage(good, message(0x700, word(0) + littleEndian(4.5)));
}

TEST_F(RawPeers, WhoStaySilentStallNobody) {
    Peer& silent = m_peers.emplace_back(m_host->port());
    EXPECT_TRUE(pumpUntil([&] { return m_host->getNumRemoteDevices() == 1; }));
    EXPECT_FALSE(accepted()->isReady());
    Peer& good = join();
    good.send(message(0x600, word(0) + text("Raw.speed") + text("Real")));
    expectMessage(good, message(0x700, word(0) + littleEndian(4.5)));
    EXPECT_EQ(silent.available(), std::string(1, '\0'));
    EXPECT_EQ(m_host->getNumRemoteDevices(), 2);
}

TEST_F(RawPeers, BeyondSixtyFourAreTurnedAway) {
    std::vector<Device*> devices;
    for (int i = 0; i < 64; ++i) {
        join();
        devices.push_back(accepted());
    }
    vyr::test::LogCapture log(vyr::Notify::NOTIFY_WARNING);
    Peer& extra = m_peers.emplace_back(m_host->port());
    EXPECT_TRUE(pumpUntil([&] { return extra.isClosed(); }));
    EXPECT_THAT(log.take(), HasSubstr("64 peers are connected already"));
    EXPECT_EQ(m_host->getNumRemoteDevices(), 64);

    Peer& first = m_peers.front();
    first.send(message(0x600, word(0) + text("Raw.speed") + text("Real")));
    expectMessage(first, message(0x700, word(0) + littleEndian(4.5)));
}

TEST_F(RawPeers, WhoAreDroppedDuringAPumpLeaveTheOthersServed) {
    std::vector<Peer*> peers;
    std::vector<Device*> devices;
    for (int i = 0; i < 3; ++i) {
        peers.push_back(&join());
        devices.push_back(accepted());
        peers.back()->send(message(0x600, word(0) + text("Raw.speed") + text("Real")));
        expectMessage(*peers.back(), message(0x700, word(0) + littleEndian(4.5)));
    }

    // The first peer's update makes the value drop the first two devices; the third is still pumped.
    const vyr::AbstractValue::UpdateCallback drop = [&](vyr::AbstractValue* /*value*/) {
        m_host->unregisterRemoteDevice(devices[0]);
        m_host->unregisterRemoteDevice(devices[1]);
    };
    m_speed->getUpdateEvent().addCallback(&drop);
    vyr::Value<double>* other = addValue(m_places.front().get(), "other", 0.0);
    peers[2]->send(message(0x600, word(1) + text("Raw.other") + text("Real")));
    EXPECT_TRUE(pumpUntil([&] { return devices[2]->getNumValues() == 2; }));
    expectMessage(*peers[2], message(0x700, word(1) + littleEndian(0.0)));
    peers[0]->send(message(0x700, word(0) + bigEndian(1.0)));
    peers[2]->send(message(0x700, word(1) + bigEndian(2.0)));
    m_host->transferMessages();
    m_speed->getUpdateEvent().removeCallback(&drop);
    EXPECT_EQ(m_host->getNumRemoteDevices(), 1);
    EXPECT_EQ(other->get(), 2.0);
}

} // namespace

} // namespace vyrNet::test
