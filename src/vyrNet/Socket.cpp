/*
 * Holds what the socket kinds share: one system handle, which the object owns and closes, the peer
 * or local address, and the readable and writable flags. Derived classes open a handle and pass it
 * to adopt().
 */
#include <vyrNet/Library.h>
#include <vyrNet/Socket.h>

#include "platform/Sockets.h"

#include <utility>

namespace vyrNet {

Socket::Socket(const IPAddress& address) : m_address(address) {
    Library::instance();
}

// The source gives up its handle, so its destructor cannot close the connection that moved here.
Socket::Socket(Socket&& other) noexcept
    : m_readable(other.m_readable), m_writable(other.m_writable), m_blocking(other.m_blocking),
      m_address(other.m_address), m_handle(std::exchange(other.m_handle, NO_HANDLE)) {}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this == &other)
        return *this;
    // The handle held so far would leak if it were overwritten.
    close();
    m_readable = other.m_readable;
    m_writable = other.m_writable;
    m_blocking = other.m_blocking;
    m_address = other.m_address;
    m_handle = std::exchange(other.m_handle, NO_HANDLE);
    return *this;
}

Socket::~Socket() {
    close();
}

void Socket::setBlocking(bool blocking) {
    m_blocking = blocking;
    vyr::platform::setNonBlocking(m_handle, !blocking);
}

void Socket::select(std::uint32_t timeoutMilliseconds) {
    if (!isValid())
        return;
    vyr::platform::PolledSocket polled{m_handle, true, true};
    if (!vyr::platform::pollSockets({&polled, 1}, timeoutMilliseconds))
        return;
    // Polling adds readiness and does not withdraw it; close() and adopt() reset both flags.
    m_readable = m_readable || polled.isReadable;
    m_writable = m_writable || polled.isWritable;
}

void Socket::close() {
    static_assert(NO_HANDLE == vyr::platform::NO_SOCKET);
    vyr::platform::closeSocket(std::exchange(m_handle, NO_HANDLE));
    clearFlags();
}

void Socket::adopt(int handle) {
    m_handle = handle;
    clearFlags();
}

} // namespace vyrNet
