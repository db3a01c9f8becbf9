#pragma once

#include <vyrNet/Socket.h>

#include <cstdint>

namespace vyrNet {

/// Sends and receives datagrams, broadcasts allowed.
class VYR_EXPORT UDPSocket : public Socket {
public:
    UDPSocket();
    UDPSocket(UDPSocket&& other) noexcept = default;
    UDPSocket& operator=(UDPSocket&& other) noexcept = default;

    /// With port 0 the socket is not bound, and the system gives it a port on its first send.
    void open(std::uint16_t port = 0);

    /// One datagram. Returns the bytes sent.
    std::uint64_t send(const void* data, std::uint16_t count, const IPAddress& to);

    /// One datagram, of which what does not fit is lost. Returns the bytes received and stores the sender.
    std::uint32_t recv(void* data, std::uint16_t capacity, IPAddress& from);

protected:
    ~UDPSocket() override = default;
};

} // namespace vyrNet
