/*
 * Sends and receives single datagrams, each with its own peer address, over one handle that open()
 * creates. No connection is kept, so the address passed to send() or filled by recv() is the sole
 * link to a peer.
 */
#include <vyrNet/NetError.h>
#include <vyrNet/UDPSocket.h>

#include "platform/Sockets.h"

namespace vyrNet {

namespace platform = vyr::platform;

UDPSocket::UDPSocket() : Socket(IPAddress()) {}

void UDPSocket::open(std::uint16_t port) {
    if (isValid())
        throw NetError("UDPSocket::open(): the socket is already opened");
    const platform::SocketHandle handle = platform::openSocket(platform::SocketType::DATAGRAM);
    if (handle == platform::NO_SOCKET)
        throw NetError("UDPSocket::open(): ::socket() failed");
    // Port 0 skips the bind, and the system then picks a local port at the first send.
    if (port != 0 && !platform::bindSocket(handle, port)) {
        platform::closeSocket(handle);
        throw NetError("UDPSocket::open(): could not bind to local port");
    }
    // Without this option the system refuses to send to a broadcast address.
    platform::enableOption(handle, platform::SocketOption::BROADCAST);
    adopt(handle);
}

std::uint64_t UDPSocket::send(const void* data, std::uint16_t count, const IPAddress& to) {
    const auto sent = platform::sendDatagram(m_handle, data, count, {to.host(), to.port()});
    if (!sent)
        throw NetError("UDPSocket::send(): sendto() failed");
    return *sent;
}

std::uint32_t UDPSocket::recv(void* data, std::uint16_t capacity, IPAddress& from) {
    platform::Endpoint sender;
    const auto received = platform::receiveDatagram(m_handle, data, capacity, sender);
    if (!received)
        throw NetError("UDPSocket::recv(): recvfrom() failed");
    // Reached only on success, so a failed receive leaves `from` as it was.
    from = IPAddress(sender.host, sender.port);
    return static_cast<std::uint32_t>(*received);
}

} // namespace vyrNet
