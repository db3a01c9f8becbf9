#pragma once

#include <vyr/Referenced.h>
#include <vyr/Vector.h>
#include <vyr/ref_ptr.h>
#include <vyrNet/Socket.h>

#include <cstddef>
#include <cstdint>

namespace vyrNet {

/// Up to 64 sockets, polled together for reading. The set holds a reference to each, and keeps them in the order they
/// were added. A copy holds the same sockets.
class VYR_EXPORT SocketSet : public vyr::Referenced {
public:
    static constexpr std::size_t MAX_SOCKETS = 64;

    SocketSet() = default;

    /// False when it is a member already. Throws NetError for null, and when the set is full, also for a member.
    bool addSocket(Socket* socket);

    /// False when it is not a member. Dropping the set's reference may close the socket. Throws NetError for null.
    bool removeSocket(Socket* socket);

    /// Waits up to the time for a member to turn readable, and sets the flag of each that has; the others keep
    /// theirs. False when none has, at once for an empty set.
    bool checkSockets(std::uint32_t timeoutMilliseconds);

    [[nodiscard]] const vyr::Vector<vyr::ref_ptr<Socket>>& getSockets() const { return m_sockets; }
    [[nodiscard]] std::size_t getNumSockets() const { return m_sockets.size(); }
    [[nodiscard]] static constexpr std::size_t getMaxSockets() { return MAX_SOCKETS; }

protected:
    ~SocketSet() override = default;

private:
    vyr::Vector<vyr::ref_ptr<Socket>> m_sockets;
};

} // namespace vyrNet
