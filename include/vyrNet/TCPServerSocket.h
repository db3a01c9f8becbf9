#pragma once

#include <vyrNet/TCPSocket.h>

#include <cstdint>

namespace vyrNet {

/// Listens for TCP connections on a port of every local interface. It never blocks: accept() returns at once.
class VYR_EXPORT TCPServerSocket : public Socket {
public:
    TCPServerSocket();

    /// Listens, or throws with no object left.
    TCPServerSocket(std::uint16_t port, bool noDelay);

    TCPServerSocket(TCPServerSocket&& other) noexcept = default;
    TCPServerSocket& operator=(TCPServerSocket&& other) noexcept = default;

    /// Port 0 lets the system choose one, which adr() then tells. With `noDelay`, every accepted connection has Nagle's
    /// algorithm switched off.
    void open(std::uint16_t port, bool noDelay);

    /// A new blocking socket for one pending connection, with a count of 0 for the caller to take a reference on. Null
    /// when none is pending, or when the system cannot accept it.
    [[nodiscard]] TCPSocket* accept();

protected:
    ~TCPServerSocket() override = default;

private:
    bool m_noDelay = false;
};

} // namespace vyrNet
