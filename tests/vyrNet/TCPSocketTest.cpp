/*
 * Runs TCPSocket and TCPServerSocket over real loopback connections, from opening to closing. Most
 * tests take a client and its accepted server end from connect(); those that need a peer outside
 * the class under test pair a RawSocket with acceptOne(). Options that the classes do not report
 * are read from the system descriptor, which is looked up by its local and remote port. Tests of
 * blocking transfers run one end in a thread and watch it fall asleep before the other end acts.
 */
#include <vyrNet/NetError.h>
#include <vyrNet/TCPServerSocket.h>
#include <vyrNet/TCPSocket.h>

#include "Loopback.h"
#include "support/Descriptions.h"

#include <array>
#include <atomic>
#include <numeric>
#include <string>
#include <thread>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vyrNet {
namespace {

using test::RawSocket;
using testing::Eq;
using vyr::ref_ptr;
using vyr::test::failureOf;

// A failed getsockopt() leaves the value at 0 and so reads as false.
bool hasNoDelay(int descriptor) {
    int on = 0;
    socklen_t length = sizeof on;
    getsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, &length);
    return on != 0;
}

// On a bad descriptor fcntl() returns -1, which has the O_NONBLOCK bit set and would read as true,
// so callers assert the descriptor first.
bool isNonBlocking(int descriptor) {
    return (fcntl(descriptor, F_GETFL) & O_NONBLOCK) != 0;
}

/// Throws unless it is the closing of this socket's connection.
void expectClosed(TCPSocket* socket, const std::function<void()>& transfer) {
    try {
        transfer();
        ADD_FAILURE() << "no error";
    } catch (const NetError& error) {
        EXPECT_THAT(error.what(), Eq(std::string("Connection closed")));
        // The error must name the end that made the call, not its peer.
        EXPECT_EQ(error.getSocket(), socket);
    }
}

// The first term alone repeats every 256 bytes, so a lost or doubled block of that size would go
// unnoticed. The second term shifts the sequence by one every 4093 bytes: byte 4096 is 28672 + 1,
// which is 1 modulo 256, while byte 0 is 0.
std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 4093);
    return bytes;
}

class TCPSocketTest : public test::LoopbackTest {};

TEST_F(TCPSocketTest, MovesBytesBothWaysBetweenBlockingEnds) {
    auto [client, server] = connect();
    EXPECT_TRUE(client->isValid() && server->isValid());
    EXPECT_TRUE(client->isBlocking() && server->isBlocking());
    EXPECT_EQ(client->adr(), address());
    EXPECT_EQ(server->adr().string(), "127.0.0.1");

    client->sendBlocking("hello", 5);
    std::array<char, 5> received{};
    server->recvBlocking(received.data(), 5);
    EXPECT_EQ(std::string(received.data(), 5), "hello");

    EXPECT_EQ(server->send("back", 4), 4u);
    std::size_t numReceived = 0;
    // A receive may return fewer bytes than asked for. On a blocking connection it brings at least
    // one, so four rounds are enough for four bytes.
    for (int i = 0; i < 4 && numReceived < 4; ++i)
        numReceived += client->recv(received.data() + numReceived, 4 - numReceived);
    EXPECT_EQ(std::string(received.data(), 4), "back");
}

TEST_F(TCPSocketTest, AcceptsOnlyWhatIsPendingAndNeverBlocksToListen) {
    EXPECT_EQ(m_listener->accept(), nullptr);
    EXPECT_EQ(m_listener->adr().host(), 0u);
    EXPECT_NE(m_listener->adr().port(), 0u);

    auto [client, server] = connect();
    // A listening socket has no remote end, hence the remote port 0.
    const int listening = test::descriptorOf(m_listener->adr().port(), 0);
    ASSERT_GE(listening, 0);
    EXPECT_TRUE(isNonBlocking(listening));
    // The listener reports itself as blocking although its system socket is not. The non-blocking
    // descriptor is what lets accept() return null when no connection is pending.
    EXPECT_TRUE(m_listener->isBlocking());

    const int accepted = test::descriptorOf(m_listener->adr().port(), server->adr().port());
    ASSERT_GE(accepted, 0);
    // The accepted connection must not take over the listener's non-blocking mode.
    EXPECT_FALSE(isNonBlocking(accepted));
    EXPECT_FALSE(hasNoDelay(accepted));
    EXPECT_EQ(fcntl(accepted, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    EXPECT_EQ(m_listener->accept(), nullptr);
}

// Hands the parameter to the fixture, so that the listener is opened with the same no-delay
// setting that the test expects on the connections.
struct NoDelayTest : test::LoopbackTest, testing::WithParamInterface<bool> {
    NoDelayTest() : LoopbackTest(GetParam()) {}
};

TEST_P(NoDelayTest, GoesToEveryAcceptedConnectionAndToAClientThatAsks) {
    auto [client, server] = connect(GetParam());
    // The server end has the listener's port as local and the client's as remote; the next line
    // swaps the two to find the client end in the same process.
    EXPECT_EQ(hasNoDelay(test::descriptorOf(address().port(), server->adr().port())), GetParam());
    EXPECT_EQ(hasNoDelay(test::descriptorOf(server->adr().port(), address().port())), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Net, NoDelayTest, testing::Bool());

TEST_F(TCPSocketTest, MovingNothingIsNoSignOfAClosedConnection) {
    auto [client, server] = connect();
    char byte = 'x';
    // The system's recv() returns 0 both for a closed connection and for a request of no bytes. A
    // zero count must therefore come back as 0 without an error.
    EXPECT_EQ(client->send(&byte, 0), 0u);
    EXPECT_EQ(server->recv(&byte, 0), 0u);
    client->sendBlocking(&byte, 0);
    server->recvBlocking(&byte, 0);

    server->setBlocking(false);
    // With nothing to read, a non-blocking receive also returns 0 and does not throw.
    EXPECT_EQ(server->recv(&byte, 1), 0u);
    client->sendBlocking("y", 1);
    server->setBlocking(true);
    server->recvBlocking(&byte, 1);
    EXPECT_EQ(byte, 'y');
}

TEST_F(TCPSocketTest, ReceivesAWholeCountThatComesOneByteAtATime) {
    RawSocket peer = RawSocket::connectTo(address().port());
    const ref_ptr<TCPSocket> server = acceptOne();
    const std::string message = pattern(300);
    // Sending each byte by itself makes the receiver gather its 300 bytes from many small
    // arrivals, so a single system call is unlikely to satisfy it.
    std::thread sender([&] {
        for (const char byte : message)
            peer.sendAll(std::string(1, byte));
    });
    std::string received(message.size(), '\0');
    server->recvBlocking(received.data(), static_cast<std::uint32_t>(received.size()));
    sender.join();
    EXPECT_EQ(received, message);
}

// A non-blocking socket has nothing to wait in but the poll, so a blocking transfer there shows whether it sleeps.
struct WaitingTest : test::LoopbackTest, testing::WithParamInterface<bool> {};

TEST_P(WaitingTest, ReceivingSleepsUntilTheBytesArrive) {
    auto [client, server] = connect();
    server->setBlocking(GetParam());
    std::atomic<pid_t> receiver = 0;
    std::array<char, 4> received{};
    std::thread thread([&] {
        receiver = gettid();
        server->recvBlocking(received.data(), 4);
    });
    // The thread publishes its id just before it receives; until then there is no thread to watch.
    while (receiver == 0)
        std::this_thread::yield();
    // The bytes are sent only after this, as a receiver that found them waiting would have no
    // reason to sleep.
    const bool hasSlept = test::awaitSleep(receiver);
    client->sendBlocking("ping", 4);
    thread.join();
    EXPECT_TRUE(hasSlept);
    EXPECT_EQ(std::string(received.data(), 4), "ping");
}

TEST_P(WaitingTest, SendingSleepsUntilThePeerMakesRoom) {
    auto [client, server] = connect();
    client->setBlocking(GetParam());
    // 32 MiB is meant to be more than the socket buffers of both ends take in, so the sender has
    // to stop until the main thread starts to read.
    const std::string message = pattern(32 << 20);
    std::atomic<pid_t> sender = 0;
    std::thread thread([&] {
        sender = gettid();
        client->sendBlocking(message.data(), static_cast<std::uint32_t>(message.size()));
    });
    while (sender == 0)
        std::this_thread::yield();
    const bool hasSlept = test::awaitSleep(sender);
    std::string received(message.size(), '\0');
    server->recvBlocking(received.data(), static_cast<std::uint32_t>(received.size()));
    thread.join();
    EXPECT_TRUE(hasSlept);
    // EXPECT_EQ would print both 32 MiB strings on a failure.
    EXPECT_TRUE(received == message);
}

INSTANTIATE_TEST_SUITE_P(Net, WaitingTest, testing::Bool(),
                         [](const auto& param) { return param.param ? "Blocking" : "NonBlocking"; });

TEST_F(TCPSocketTest, APeerThatClosesEndsTheConnection) {
    RawSocket peer = RawSocket::connectTo(address().port());
    const ref_ptr<TCPSocket> server = acceptOne();
    peer.close();
    char byte = 0;
    expectClosed(server, [&] { server->recv(&byte, 1); });
    // The end of the stream is not used up by the first receive; each later one meets it again.
    expectClosed(server, [&] { server->recvBlocking(&byte, 1); });

    // The first bytes may still go out; the reset they bring back closes the connection for the next.
    const std::string bytes(1024, 'x');
    expectClosed(server, [&] {
        for (int i = 0; i < 1000; ++i) {
            server->sendBlocking(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            server->select(1000);
        }
    });
    // The loss of the connection does not close the socket object; it stays valid until it is
    // closed or moved from.
    EXPECT_TRUE(server->isValid());
}

TEST_F(TCPSocketTest, APeerThatResetsEndsTheConnectionWithoutSigpipe) {
    RawSocket peer = RawSocket::connectTo(address().port());
    const ref_ptr<TCPSocket> server = acceptOne();
    peer.reset();
    // The reset takes a moment to arrive, and a send before that could still succeed.
    for (int i = 0; i < 100 && !server->isReady(); ++i)
        server->select(1000);
    EXPECT_TRUE(server->isReady());
    char byte = 0;
    expectClosed(server, [&] { server->recv(&byte, 1); });
    // The receive above has taken the pending reset error, so the system answers this send with a
    // broken pipe. That would raise SIGPIPE and end the test process if the signal were not
    // suppressed.
    expectClosed(server, [&] { server->send("x", 1); });
    expectClosed(server, [&] { server->sendBlocking("x", 1); });
}

TEST_F(TCPSocketTest, PollingSetsTheFlagsThatTheTransfersClear) {
    auto [client, server] = connect();
    server->select(0);
    EXPECT_FALSE(server->readyToReceive());
    EXPECT_TRUE(server->readyToSend());

    client->sendBlocking("x", 1);
    for (int i = 0; i < 100 && !server->isReady(); ++i)
        server->select(1000);
    EXPECT_TRUE(server->readyToReceive() && server->isReady());

    char byte = 0;
    server->recv(&byte, 1);
    EXPECT_FALSE(server->readyToReceive());
    server->send("y", 1);
    EXPECT_FALSE(server->readyToSend());

    // Raises the send flag again, so that close() has a flag to clear.
    server->select(0);
    server->close();
    EXPECT_FALSE(server->isValid() || server->readyToReceive() || server->readyToSend());
    // Polling a closed socket leaves the flags down, and the large timeout would hold up the test
    // if it were waited out.
    server->select(1000000);
    EXPECT_FALSE(server->readyToSend());
}

TEST_F(TCPSocketTest, HandsItsSystemSocketOverWhenMoved) {
    auto [client, server] = connect();
    client->sendBlocking("ab", 2);
    ref_ptr<TCPSocket> taker = new TCPSocket(std::move(*server), IPAddress(1, 2, 3, 4, 5));
    EXPECT_FALSE(server->isValid());
    EXPECT_TRUE(taker->isValid());
    EXPECT_EQ(taker->adr().string(), "127.0.0.1");
    // Destroying the emptied source before the taker reads shows that it no longer closes the
    // system socket, and that the two bytes already sent are not lost.
    server = nullptr;

    char bytes[2] = {};
    taker->recvBlocking(bytes, 2);
    EXPECT_EQ(std::string(bytes, 2), "ab");

    ref_ptr<TCPSocket> other = new TCPSocket(IPAddress(address()), false);
    const ref_ptr<TCPSocket> otherServer = acceptOne();
    *taker = std::move(*other);
    EXPECT_FALSE(other->isValid());
    taker->sendBlocking("c", 1);
    otherServer->recvBlocking(bytes, 1);
    EXPECT_EQ(bytes[0], 'c');
    // The assignment closed the connection that the taker held before, so its old client sees the
    // end, while the byte above travelled over the new one.
    expectClosed(client, [&] { client->recvBlocking(bytes, 1); });
}

TEST_F(TCPSocketTest, RefusesWhatCannotBeDone) {
    const ref_ptr<TCPSocket> unopened = new TCPSocket;
    char byte = 0;
    EXPECT_EQ(failureOf([&] { unopened->send(&byte, 1); }), "TCPSocket::send(): socket is not opened");
    EXPECT_EQ(failureOf([&] { unopened->recv(&byte, 1); }), "TCPSocket::recv(): socket is not opened");
    // The blocking receive reports this failure under the name of recv().
    EXPECT_EQ(failureOf([&] { unopened->recvBlocking(&byte, 1); }), "TCPSocket::recv(): socket is not opened");
    const ref_ptr<TCPServerSocket> notListening = new TCPServerSocket;
    EXPECT_EQ(failureOf([&] { (void)notListening->accept(); }), "TCPServerSocket::accept(): the socket is not opened");

    auto [client, server] = connect();
    EXPECT_EQ(failureOf([&] { client->open(address(), false); }), "TCPSocket::open(): socket already opened");
    EXPECT_EQ(failureOf([&] { m_listener->open(0, false); }), "TCPServerSocket::open(): socket already opened");

    const ref_ptr<TCPServerSocket> sameport = new TCPServerSocket;
    EXPECT_EQ(failureOf([&] { sameport->open(address().port(), false); }),
              "TCPServerSocket::open(): Couldn't bind to local port");
    // A failed bind must leave the object unopened.
    EXPECT_FALSE(sameport->isValid());
}

TEST_F(TCPSocketTest, AClientThatCannotConnectThrowsAndKeepsNoSocket) {
    // Taken while the listener is still open; once it closes, nothing listens on that port and the
    // connection is refused.
    const IPAddress nobody = address();
    m_listener->close();
    EXPECT_EQ(failureOf([&] { (void)new TCPSocket(nobody, false); }),
              "TCPSocket::open(): Couldn't connect to remote host");
    const ref_ptr<TCPSocket> socket = new TCPSocket;
    EXPECT_EQ(failureOf([&] { socket->open(nobody, true); }), "TCPSocket::open(): Couldn't connect to remote host");
    EXPECT_FALSE(socket->isValid());
}

} // namespace
} // namespace vyrNet
