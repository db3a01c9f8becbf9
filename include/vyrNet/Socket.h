#pragma once

#include <vyr/Referenced.h>
#include <vyrNet/IPAddress.h>

#include <cstdint>

namespace vyrNet {

/// The part that all sockets share: the system's socket, which this object owns, and what the last poll found.
///
/// A socket is shared through vyr::ref_ptr and closed when the last reference goes. Moving one socket into another
/// hands the system's socket over: the target closes its own first, and the source is left without one. Every failure
/// is thrown as a NetError. One thread at a time may use a socket.
class VYR_EXPORT Socket : public vyr::Referenced {
public:
    /// Whether it holds a system socket.
    [[nodiscard]] bool isValid() const { return m_handle != NO_HANDLE; }

    /// A socket blocks after it is made. A non-blocking one moves what it can at once.
    void setBlocking(bool blocking);
    [[nodiscard]] bool isBlocking() const { return m_blocking; }

    /// Waits up to the time for the socket to turn readable or writable, and notes which. A poll only ever sets the
    /// flags: each stays set until the transfer it allows, close() or a new open. A socket whose peer has gone counts
    /// as both, so that the next transfer tells. Returns at once for a socket without a system socket.
    void select(std::uint32_t timeoutMilliseconds);

    /// Readable: data is waiting, or on a listening socket a connection.
    [[nodiscard]] bool isReady() const { return m_readable; }
    [[nodiscard]] bool readyToReceive() const { return m_readable; }
    [[nodiscard]] bool readyToSend() const { return m_writable; }

    /// Shuts both directions down and closes. Also fine without a system socket.
    void close();

    /// The endpoint given at construction, the peer of an accepted connection, or where a server socket listens.
    [[nodiscard]] const IPAddress& adr() const { return m_address; }

protected:
    friend class SocketSet;

    static constexpr int NO_HANDLE = -1;

    explicit Socket(const IPAddress& address);
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    ~Socket() override;

    /// Clears the flags, as an open does.
    void adopt(int handle);
    void clearFlags() { m_readable = m_writable = false; }

    bool m_readable = false;
    bool m_writable = false;
    bool m_blocking = true;
    IPAddress m_address;
    int m_handle = NO_HANDLE;
};

} // namespace vyrNet
