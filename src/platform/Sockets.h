#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// IPv4 only. Hosts are in network byte order, ports in host byte order. Every socket made here is closed on exec.
namespace vyr::platform {

using SocketHandle = int;
inline constexpr SocketHandle NO_SOCKET = -1;

enum class SocketType { STREAM, DATAGRAM };
enum class SocketOption { NO_DELAY, REUSE_ADDRESS, BROADCAST };

struct Endpoint {
    std::uint32_t host = 0;
    std::uint16_t port = 0;
};

/// NO_SOCKET on failure.
SocketHandle openSocket(SocketType type);

/// Shuts both directions down first. Nothing happens to NO_SOCKET.
void closeSocket(SocketHandle socket);

/// Waits for the connection also where a signal interrupts the call.
bool connectSocket(SocketHandle socket, const Endpoint& peer);

/// To the port on every local interface. The port that the system chose, when 0 was asked for; nothing on failure.
std::optional<std::uint16_t> bindSocket(SocketHandle socket, std::uint16_t port);

bool listenOnSocket(SocketHandle socket, int backlog);

/// The new socket blocks. NO_SOCKET when none is pending on a non-blocking socket, and on failure.
SocketHandle acceptConnection(SocketHandle socket, Endpoint& peer);

void setNonBlocking(SocketHandle socket, bool isNonBlocking);
void enableOption(SocketHandle socket, SocketOption option);

/// What one send or receive did. A peer that has shut its end or reset the connection makes it CLOSED.
struct Transfer {
    enum Outcome { MOVED, WOULD_BLOCK, CLOSED, FAILED };

    Outcome outcome;
    std::size_t count = 0;
};

/// One call, which moves at least a byte unless its outcome says otherwise. Without `mayWait` it does not wait, also on
/// a blocking socket. A send never raises SIGPIPE, and a call that a signal interrupts is made again.
Transfer sendBytes(SocketHandle socket, const void* data, std::size_t count, bool mayWait);
Transfer receiveBytes(SocketHandle socket, void* data, std::size_t count, bool mayWait);

/// The byte count, or nothing on failure. An interrupted call is made again.
std::optional<std::size_t> sendDatagram(SocketHandle socket, const void* data, std::size_t count, const Endpoint& to);
std::optional<std::size_t> receiveDatagram(SocketHandle socket, void* data, std::size_t capacity, Endpoint& from);

/// One socket to poll, and what the poll found. A socket whose peer has gone away counts as ready for what was asked,
/// so that the next transfer tells.
struct PolledSocket {
    SocketHandle socket;
    bool forReading;
    bool forWriting;
    bool isReadable = false;
    bool isWritable = false;
};

inline constexpr std::size_t MAX_POLLED_SOCKETS = 64;

/// Waits until one of the sockets is ready, or the time is up; a negative time waits without limit. A signal does not
/// cut the wait short. False when none is ready, and on failure. NO_SOCKET entries are passed over. At most
/// MAX_POLLED_SOCKETS.
bool pollSockets(std::span<PolledSocket> sockets, std::int64_t timeoutMilliseconds);

/// A dotted address or a host name. Nothing when it cannot be resolved.
std::optional<std::uint32_t> resolveHost(const char* name);

} // namespace vyr::platform
