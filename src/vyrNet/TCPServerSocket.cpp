/*
 * Listens on a local port and hands out a connected socket for each peer that accept() finds
 * waiting. open() must succeed first, through the constructor or directly.
 */
#include <vyrNet/NetError.h>
#include <vyrNet/TCPServerSocket.h>

#include "platform/Sockets.h"

namespace vyrNet {

namespace platform = vyr::platform;

namespace {

constexpr int BACKLOG = 5;

} // namespace

TCPServerSocket::TCPServerSocket() : Socket(IPAddress()) {}

TCPServerSocket::TCPServerSocket(std::uint16_t port, bool noDelay) : TCPServerSocket() {
    open(port, noDelay);
}

void TCPServerSocket::open(std::uint16_t port, bool noDelay) {
    if (isValid())
        throw NetError("TCPServerSocket::open(): socket already opened");
    m_noDelay = noDelay;
    const platform::SocketHandle handle = platform::openSocket(platform::SocketType::STREAM);
    if (handle == platform::NO_SOCKET)
        throw NetError("TCPServerSocket::open(): Couldn't create socket");
    // Has to precede the bind, which is when the system consults it.
    platform::enableOption(handle, platform::SocketOption::REUSE_ADDRESS);
    const auto boundPort = platform::bindSocket(handle, port);
    if (!boundPort) {
        platform::closeSocket(handle);
        throw NetError("TCPServerSocket::open(): Couldn't bind to local port");
    }
    if (!platform::listenOnSocket(handle, BACKLOG)) {
        platform::closeSocket(handle);
        throw NetError("TCPServerSocket::open(): Couldn't listen to local port");
    }
    // Lets accept() return null at once when no peer is waiting.
    platform::setNonBlocking(handle, true);
    // Adopted only after the last step that can fail, so a failed open() leaves this object closed
    // and free to try again.
    adopt(handle);
    // Records the port actually bound, which differs from the argument when that is 0.
    m_address = IPAddress(0, *boundPort);
}

TCPSocket* TCPServerSocket::accept() {
    if (!isValid())
        throw NetError("TCPServerSocket::accept(): the socket is not opened");
    clearFlags();
    platform::Endpoint peer;
    const platform::SocketHandle handle = platform::acceptConnection(m_handle, peer);
    if (handle == platform::NO_SOCKET)
        return nullptr;
    if (m_noDelay)
        platform::enableOption(handle, platform::SocketOption::NO_DELAY);
    // The caller owns the new socket.
    return new TCPSocket(handle, IPAddress(peer.host, peer.port));
}

} // namespace vyrNet
