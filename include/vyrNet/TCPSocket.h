#pragma once

#include <vyrNet/Socket.h>

#include <cstddef>
#include <cstdint>

namespace vyrNet {

class TCPServerSocket;

/// One end of a TCP connection, which moves raw bytes: no framing, no byte order, no buffering.
///
/// A peer that closes or resets the connection makes the next transfer throw NetError("Connection closed") with this
/// socket, and never raises SIGPIPE. A transfer of 0 bytes is no sign of that: it moves nothing and returns 0.
class VYR_EXPORT TCPSocket : public Socket {
public:
    /// Not connected, with the unspecified address.
    TCPSocket();

    /// Connects, or throws with no object left.
    TCPSocket(const IPAddress& peer, bool noDelay);

    /// Takes over the other's system socket, flags and address.
    TCPSocket(TCPSocket&& other, const IPAddress& address);
    TCPSocket(TCPSocket&& other) noexcept = default;
    TCPSocket& operator=(TCPSocket&& other) noexcept = default;

    /// Connects to the peer, leaving the socket blocking and adr() as it was. `noDelay` switches Nagle's algorithm off,
    /// so that small messages go at once.
    void open(const IPAddress& peer, bool noDelay);

    /// One send of up to `count` bytes. Returns how many the system took: on a blocking socket it waits until it has
    /// taken them all, on a non-blocking one it takes what fits, which may be none.
    std::uint32_t send(const void* data, std::uint32_t count);

    /// One receive of up to `count` bytes. Returns how many arrived: a blocking socket waits for at least one, a
    /// non-blocking one may have none.
    std::size_t recv(void* data, std::size_t count);

    /// Return when all the bytes are moved, sleeping while the socket cannot take or give more. In either mode.
    void sendBlocking(const void* data, std::uint32_t count);
    void recvBlocking(void* data, std::uint32_t count);

protected:
    ~TCPSocket() override = default;

private:
    friend TCPServerSocket;

    /// Owns an accepted connection.
    TCPSocket(int handle, const IPAddress& peer);

    void disableNaggle();

    /// Without `mayWait`, also a blocking socket moves only what it can at once.
    std::size_t sendSome(const void* data, std::size_t count, bool mayWait);
    std::size_t receiveSome(void* data, std::size_t count, bool mayWait);

    /// Sleeps until the socket can send, or receive, and notes that in its flag.
    void awaitReady(bool forSending);
};

} // namespace vyrNet
