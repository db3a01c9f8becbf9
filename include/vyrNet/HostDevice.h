#pragma once

#include <vyr/HashTable.h>
#include <vyr/device/DeviceGroup.h>
#include <vyrNet/RemoteDevice.h>
#include <vyrNet/SocketSet.h>
#include <vyrNet/TCPServerSocket.h>

#include <cstdint>

namespace vyr {

/// This process's end of every remote device: it listens for peers, and moves their messages when asked to.
///
/// The library starts no thread for it. The application calls acceptConnection() and transferMessages() whenever it
/// wants peers let in and messages moved, on the thread that also binds and changes what is mirrored. Neither ever
/// waits for a peer. A peer that goes away, fails or breaks the protocol is dropped, and the others go on; at most 64
/// are connected at a time.
///
/// It is a device group named "Host" whose primary device is the CPU device, and a child of the system root. Its remote
/// devices are its children while they are connected.
class VYR_EXPORT HostDevice : public DeviceGroup {
public:
    static constexpr std::uint16_t PORT = 3333;

    /// Made on the first call, which must come after vyrCore::init(). Listens on port 3333 of every interface.
    static HostDevice* instance();

    HostDevice(const HostDevice&) = default;
    HostDevice& operator=(const HostDevice&) = default;

    /// Accepts one pending peer, if there is one. The first call starts listening, and throws NetError when it cannot.
    void acceptConnection();

    /// Starts the exchange with a peer: sends this process's byte order, and pumps the device from now on. A device
    /// beyond the 64th is refused with a Warning and disconnected. Remote devices call it themselves.
    void registerRemoteDevice(vyrNet::Device* device);

    /// Disconnects the device, and lets it go. Nothing happens for a device that is not registered.
    void unregisterRemoteDevice(vyrNet::Device* device);

    /// Pumps every remote device once, in the order they were registered.
    void transferMessages();

    [[nodiscard]] std::uint16_t getPort() const { return m_port; }

    /// Where it listens: the port, or the one the system chose for port 0. Null before the first acceptConnection().
    [[nodiscard]] const vyrNet::TCPServerSocket* getServerSocket() const { return m_serverSocket; }

    [[nodiscard]] std::size_t getNumRemoteDevices() const { return m_remoteDevices.size(); }

protected:
    /// Adds itself to the system root.
    HostDevice(const Name& name, std::uint16_t port);
    ~HostDevice() override;

private:
    ref_ptr<vyrNet::TCPServerSocket> m_serverSocket;
    ref_ptr<vyrNet::SocketSet> m_socketSet;
    HashTable<vyrNet::TCPSocket*, ref_ptr<vyrNet::Device>> m_remoteDevices;
    vyr::Vector<ref_ptr<vyrNet::Device>> m_order; ///< The devices, in the order they were registered.
    std::uint16_t m_port;
};

} // namespace vyr
