/*
 * Polls a group of sockets for incoming data in one call and marks the readable ones through their
 * own flags. The set holds plain pointers and deletes nothing, so a socket must be removed before
 * it is destroyed.
 */
#include <vyrNet/NetError.h>
#include <vyrNet/SocketSet.h>

#include "platform/Sockets.h"

#include <algorithm>
#include <array>

namespace vyrNet {

namespace platform = vyr::platform;

static_assert(SocketSet::MAX_SOCKETS <= platform::MAX_POLLED_SOCKETS);

bool SocketSet::addSocket(Socket* socket) {
    if (!socket)
        throw NetError("SocketSet::addSocket(): null socket pointer passed as argument");
    // Tested before the search for duplicates, so a full set throws even for a socket it already
    // holds.
    if (m_sockets.size() >= MAX_SOCKETS)
        throw NetError("SocketSet::SocketSet(): no more sockets available");
    if (std::find(m_sockets.begin(), m_sockets.end(), socket) != m_sockets.end())
        return false;
    m_sockets.push_back(socket);
    return true;
}

bool SocketSet::removeSocket(Socket* socket) {
    if (!socket)
        throw NetError("SocketSet::removeSocket(): null socket pointer passed as argument");
    const auto found = std::find(m_sockets.begin(), m_sockets.end(), socket);
    if (found == m_sockets.end())
        return false;
    m_sockets.erase(found);
    return true;
}

bool SocketSet::checkSockets(std::uint32_t timeoutMilliseconds) {
    if (m_sockets.empty())
        return false;
    // Entry i belongs to m_sockets[i], which is how the results find their way back.
    std::array<platform::PolledSocket, MAX_SOCKETS> polled;
    for (std::size_t i = 0; i < m_sockets.size(); ++i)
        polled[i] = {m_sockets[i]->m_handle, true, false};
    if (!platform::pollSockets({polled.data(), m_sockets.size()}, timeoutMilliseconds))
        return false;

    bool isAnyReadable = false;
    for (std::size_t i = 0; i < m_sockets.size(); ++i) {
        // Sets flags but clears none.
        if (polled[i].isReadable)
            m_sockets[i]->m_readable = isAnyReadable = true;
    }
    return isAnyReadable;
}

} // namespace vyrNet
