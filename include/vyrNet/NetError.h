#pragma once

#include <vyr/Export.h>

#include <stdexcept>
#include <string>

namespace vyrNet {

class Socket;

/// What the socket layer throws for every failure.
///
/// When the peer has closed or reset the connection, the message is "Connection closed" and getSocket() is the socket
/// on which that was seen. That is how a caller tells a peer that went away from other failures.
class VYR_EXPORT NetError : public std::runtime_error {
public:
    explicit NetError(const std::string& message) : std::runtime_error(message) {}

    /// "Connection closed" on this socket, which the error does not own.
    explicit NetError(Socket* socket) : std::runtime_error("Connection closed"), m_socket(socket) {}

    /// Null unless the peer closed the connection.
    [[nodiscard]] Socket* getSocket() const { return m_socket; }

private:
    Socket* m_socket = nullptr;
};

} // namespace vyrNet
