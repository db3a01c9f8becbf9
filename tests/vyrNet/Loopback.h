#pragma once

#include <vyr/ref_ptr.h>
#include <vyrNet/TCPServerSocket.h>
#include <vyrNet/TCPSocket.h>

#include <gmock/gmock.h>

#include <cstdint>
#include <string>

#include <sys/types.h>

namespace vyrNet::test {

/// A socket of the test's own, made with the system's calls alone, to play the peer. Closed when it goes.
class RawSocket {
public:
    /// A TCP connection to the port on 127.0.0.1.
    static RawSocket connectTo(std::uint16_t port);

    /// A datagram socket bound to a free port on 127.0.0.1.
    static RawSocket datagram();

    RawSocket(RawSocket&& other) noexcept;
    RawSocket& operator=(RawSocket&& other) = delete;
    ~RawSocket();

    [[nodiscard]] int descriptor() const { return m_descriptor; }
    [[nodiscard]] std::uint16_t localPort() const;

    void sendAll(const std::string& bytes) const;
    [[nodiscard]] std::string receiveExactly(std::size_t count) const;

    /// Ends the connection with a reset instead of the usual goodbye.
    void reset();
    void close();

private:
    explicit RawSocket(int descriptor) : m_descriptor(descriptor) {}

    int m_descriptor;
};

/// The descriptor of this process's TCP socket with these ports, or -1.
int descriptorOf(std::uint16_t localPort, std::uint16_t peerPort);

/// Whether the thread sleeps in the kernel at this moment.
bool isSleeping(pid_t thread);

/// Waits, within a bound, until the thread has gone to sleep. False if it never did.
bool awaitSleep(pid_t thread);

/// Listens on a port that the system chose, and accepts connections to it.
class LoopbackTest : public testing::Test {
protected:
    struct Connection {
        vyr::ref_ptr<TCPSocket> client;
        vyr::ref_ptr<TCPSocket> server;
    };

    explicit LoopbackTest(bool noDelay = false) : m_listener(new TCPServerSocket(0, noDelay)) {}

    [[nodiscard]] IPAddress address() const { return {127, 0, 0, 1, m_listener->adr().port()}; }

    /// Waits, within a bound, for a pending connection.
    vyr::ref_ptr<TCPSocket> acceptOne();

    Connection connect(bool noDelay = false);

    vyr::ref_ptr<TCPServerSocket> m_listener;
};

} // namespace vyrNet::test
