/*
 * Connects to a peer and moves bytes over the stream. send() and recv() make one attempt and may
 * move fewer bytes than asked, while the blocking forms repeat until the whole count has moved.
 * Both go through sendSome() and receiveSome(), which clear the readiness flag, and movedBy(),
 * which turns the system's outcome into a count or an exception.
 */
#include <vyrNet/NetError.h>
#include <vyrNet/TCPSocket.h>

#include "platform/Sockets.h"

#include <utility>

namespace vyrNet {

namespace platform = vyr::platform;

namespace {

/// The count moved, 0 when nothing could be; throws for a closed connection and for a failure.
std::size_t movedBy(const platform::Transfer& transfer, Socket* socket, const char* failure) {
    switch (transfer.outcome) {
    case platform::Transfer::MOVED:
        return transfer.count;
    // Not a failure: a pump that must never wait tries a non-blocking socket and goes on when it moves nothing.
    case platform::Transfer::WOULD_BLOCK:
        return 0;
    case platform::Transfer::CLOSED:
        // Built from the socket instead of a text, which sets a closed connection apart from a
        // failure.
        throw NetError(socket);
    case platform::Transfer::FAILED:
        break;
    }
    throw NetError(failure);
}

// The step gets the offset reached so far and may move nothing, in which case it is asked again
// from the same place. For a count of 10, steps of 4, 0 and 6 bring `done` to 4, 4 and 10. A count
// of 0 calls no step.
template <typename Step>
void untilAllMoved(std::uint32_t count, Step moveFrom) {
    for (std::uint32_t done = 0; done < count;)
        done += static_cast<std::uint32_t>(moveFrom(done));
}

} // namespace

TCPSocket::TCPSocket() : Socket(IPAddress()) {}

TCPSocket::TCPSocket(const IPAddress& peer, bool noDelay) : Socket(peer) {
    open(peer, noDelay);
}

TCPSocket::TCPSocket(TCPSocket&& other, const IPAddress& address) : Socket(address) {
    *this = std::move(other);
}

// Takes over a handle that is already connected, such as one from TCPServerSocket::accept(), and
// will close it.
TCPSocket::TCPSocket(int handle, const IPAddress& peer) : Socket(peer) {
    adopt(handle);
}

void TCPSocket::open(const IPAddress& peer, bool noDelay) {
    if (isValid())
        throw NetError("TCPSocket::open(): socket already opened");
    const platform::SocketHandle handle = platform::openSocket(platform::SocketType::STREAM);
    if (handle == platform::NO_SOCKET)
        throw NetError("TCPSocket::open(): Couldn't create socket");
    // The handle is still local here, so a failed connection must close it by hand.
    if (!platform::connectSocket(handle, {peer.host(), peer.port()})) {
        platform::closeSocket(handle);
        throw NetError("TCPSocket::open(): Couldn't connect to remote host");
    }
    adopt(handle);
    if (noDelay)
        disableNaggle();
}

std::uint32_t TCPSocket::send(const void* data, std::uint32_t count) {
    return static_cast<std::uint32_t>(sendSome(data, count, true));
}

std::size_t TCPSocket::recv(void* data, std::size_t count) {
    return receiveSome(data, count, true);
}

// Each tries first, and sleeps only when the system has no room or no data, so a steady stream costs one call per
// piece.
void TCPSocket::sendBlocking(const void* data, std::uint32_t count) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    untilAllMoved(count, [&](std::uint32_t done) {
        const std::size_t moved = sendSome(bytes + done, count - done, false);
        // There are always bytes left to move at this point, so 0 can only mean that the system
        // had no room.
        if (moved == 0)
            awaitReady(true);
        return moved;
    });
}

void TCPSocket::recvBlocking(void* data, std::uint32_t count) {
    auto* bytes = static_cast<unsigned char*>(data);
    untilAllMoved(count, [&](std::uint32_t done) {
        const std::size_t moved = receiveSome(bytes + done, count - done, false);
        if (moved == 0)
            awaitReady(false);
        return moved;
    });
}

std::size_t TCPSocket::sendSome(const void* data, std::size_t count, bool mayWait) {
    // The readiness seen earlier is used up by this attempt, even if it fails, and has to be
    // polled for anew.
    m_writable = false;
    if (!isValid())
        throw NetError("TCPSocket::send(): socket is not opened");
    if (count == 0)
        return 0;
    return movedBy(platform::sendBytes(m_handle, data, count, mayWait), this, "TCPSocket::send(): send() failed");
}

std::size_t TCPSocket::receiveSome(void* data, std::size_t count, bool mayWait) {
    m_readable = false;
    if (!isValid())
        throw NetError("TCPSocket::recv(): socket is not opened");
    // Receiving zero bytes would yield 0, which on a stream also signals that the peer has closed.
    if (count == 0)
        return 0;
    return movedBy(platform::receiveBytes(m_handle, data, count, mayWait), this, "TCPSocket::recv(): recv() failed");
}

void TCPSocket::disableNaggle() {
    if (!isValid())
        throw NetError("TCPSocket::disableNaggle(): socket is not opened");
    platform::enableOption(m_handle, platform::SocketOption::NO_DELAY);
}

void TCPSocket::awaitReady(bool forSending) {
    platform::PolledSocket polled{m_handle, !forSending, forSending};
    // The attempt just before has cleared this flag, so the loop polls at least once.
    bool& flag = forSending ? m_writable : m_readable;
    while (!flag) {
        if (platform::pollSockets({&polled, 1}, -1))
            flag = forSending ? polled.isWritable : polled.isReadable;
    }
}

} // namespace vyrNet
