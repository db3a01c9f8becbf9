#include "platform/Sockets.h"

#include <vyr/Fatal.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <memory>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vyr::platform {

namespace {

sockaddr_in socketAddress(const Endpoint& endpoint) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(endpoint.port);
    address.sin_addr.s_addr = endpoint.host;
    return address;
}

Endpoint endpointOf(const sockaddr_in& address) {
    return {address.sin_addr.s_addr, ntohs(address.sin_port)};
}

/// Repeats the call while a signal interrupts it.
template <typename Call>
auto uninterrupted(Call call) {
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

bool meansClosed(int error) {
    return error == EPIPE || error == ECONNRESET || error == ECONNABORTED || error == ETIMEDOUT;
}

bool meansWouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

Transfer transferOutcome(ssize_t result) {
    if (result >= 0)
        return {Transfer::MOVED, static_cast<std::size_t>(result)};
    if (meansWouldBlock(errno))
        return {Transfer::WOULD_BLOCK};
    return {meansClosed(errno) ? Transfer::CLOSED : Transfer::FAILED};
}

/// An interrupted connect goes on by itself; its end shows as the socket turning writable.
bool awaitConnection(SocketHandle socket) {
    pollfd polled{socket, POLLOUT, 0};
    if (uninterrupted([&] { return poll(&polled, 1, -1); }) != 1)
        return false;
    int error = 0;
    socklen_t length = sizeof error;
    return getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

} // namespace

SocketHandle openSocket(SocketType type) {
    const int kind = type == SocketType::STREAM ? SOCK_STREAM : SOCK_DGRAM;
    const int handle = socket(AF_INET, kind | SOCK_CLOEXEC, 0);
    return handle >= 0 ? handle : NO_SOCKET;
}

void closeSocket(SocketHandle socket) {
    if (socket == NO_SOCKET)
        return;
    shutdown(socket, SHUT_RDWR);
    close(socket);
}

bool connectSocket(SocketHandle socket, const Endpoint& peer) {
    const sockaddr_in address = socketAddress(peer);
    if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return true;
    return errno == EINTR && awaitConnection(socket);
}

std::optional<std::uint16_t> bindSocket(SocketHandle socket, std::uint16_t port) {
    sockaddr_in address = socketAddress({htonl(INADDR_ANY), port});
    if (bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return {};
    socklen_t length = sizeof address;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return {};
    return ntohs(address.sin_port);
}

bool listenOnSocket(SocketHandle socket, int backlog) {
    return listen(socket, backlog) == 0;
}

SocketHandle acceptConnection(SocketHandle socket, Endpoint& peer) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    const int handle =
        uninterrupted([&] { return accept4(socket, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC); });
    if (handle < 0)
        return NO_SOCKET;
    peer = endpointOf(address);
    return handle;
}

void setNonBlocking(SocketHandle socket, bool isNonBlocking) {
    const int flags = fcntl(socket, F_GETFL);
    if (flags >= 0)
        fcntl(socket, F_SETFL, isNonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

void enableOption(SocketHandle socket, SocketOption option) {
    const int on = 1;
    switch (option) {
    case SocketOption::NO_DELAY:
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        break;
    case SocketOption::REUSE_ADDRESS:
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        break;
    case SocketOption::BROADCAST:
        setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        break;
    }
}

Transfer sendBytes(SocketHandle socket, const void* data, std::size_t count, bool mayWait) {
    const int flags = MSG_NOSIGNAL | (mayWait ? 0 : MSG_DONTWAIT);
    return transferOutcome(uninterrupted([&] { return send(socket, data, count, flags); }));
}

Transfer receiveBytes(SocketHandle socket, void* data, std::size_t count, bool mayWait) {
    const int flags = mayWait ? 0 : MSG_DONTWAIT;
    const ssize_t result = uninterrupted([&] { return recv(socket, data, count, flags); });
    if (result == 0 && count > 0)
        return {Transfer::CLOSED};
    return transferOutcome(result);
}

std::optional<std::size_t> sendDatagram(SocketHandle socket, const void* data, std::size_t count, const Endpoint& to) {
    const sockaddr_in address = socketAddress(to);
    const ssize_t result = uninterrupted([&] {
        return sendto(socket, data, count, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    });
    if (result < 0)
        return {};
    return static_cast<std::size_t>(result);
}

std::optional<std::size_t> receiveDatagram(SocketHandle socket, void* data, std::size_t capacity, Endpoint& from) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    const ssize_t result = uninterrupted(
        [&] { return recvfrom(socket, data, capacity, 0, reinterpret_cast<sockaddr*>(&address), &length); });
    if (result < 0)
        return {};
    from = endpointOf(address);
    return static_cast<std::size_t>(result);
}

bool pollSockets(std::span<PolledSocket> sockets, std::int64_t timeoutMilliseconds) {
    VYR_ASSERT(sockets.size() <= MAX_POLLED_SOCKETS);
    const auto timeout = static_cast<int>(std::min<std::int64_t>(timeoutMilliseconds, INT_MAX));
    std::array<pollfd, MAX_POLLED_SOCKETS> polled;
    constexpr short GONE = POLLHUP | POLLERR | POLLNVAL;
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        const short events =
            static_cast<short>((sockets[i].forReading ? POLLIN : 0) | (sockets[i].forWriting ? POLLOUT : 0));
        polled[i] = {sockets[i].socket, events, 0};
    }
    if (uninterrupted([&] { return poll(polled.data(), sockets.size(), timeout); }) <= 0)
        return false;

    for (std::size_t i = 0; i < sockets.size(); ++i) {
        const short found = polled[i].revents;
        sockets[i].isReadable = sockets[i].forReading && (found & (POLLIN | GONE)) != 0;
        sockets[i].isWritable = sockets[i].forWriting && (found & (POLLOUT | GONE)) != 0;
    }
    return true;
}

std::optional<std::uint32_t> resolveHost(const char* name) {
    addrinfo wanted{};
    wanted.ai_family = AF_INET;
    wanted.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &wanted, &found) != 0 || !found)
        return {};
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, freeaddrinfo);
    return reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
}

} // namespace vyr::platform
