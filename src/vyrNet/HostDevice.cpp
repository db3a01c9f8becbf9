#include <vyrNet/HostDevice.h>

#include <vyr/Logger.h>
#include <vyr/device/CpuDevice.h>
#include <vyrNet/NetError.h>

#include "vyr/object/KeepAlive.h"

#include <algorithm>
#include <iostream>

namespace vyr {

HostDevice* HostDevice::instance() {
    static const ref_ptr<HostDevice> s_instance = new HostDevice("Host", PORT);
    return s_instance.get();
}

HostDevice::HostDevice(const Name& name, std::uint16_t port)
    : DeviceGroup(name, CpuDevice::instance()), m_socketSet(new vyrNet::SocketSet), m_port(port) {
    root()->addObject(this);
}

HostDevice::~HostDevice() {
    // Each remote device and its copies of buffers hold each other, until it is disconnected.
    for (const auto& device : m_order)
        device->disconnect();
}

void HostDevice::acceptConnection() {
    if (!m_serverSocket)
        m_serverSocket = new vyrNet::TCPServerSocket(m_port, false);
    const ref_ptr<vyrNet::TCPSocket> socket = m_serverSocket->accept();
    if (!socket)
        return;
    std::cout << "Connection accepted! socket: " << static_cast<const void*>(socket.get())
              << ", addr: " << socket->adr() << '\n';
    const ref_ptr<vyrNet::Device> device = new vyrNet::Device(socket.get());
    registerRemoteDevice(device);
}

void HostDevice::registerRemoteDevice(vyrNet::Device* device) {
    vyrNet::TCPSocket* socket = device->getSocket();
    if (!socket || m_remoteDevices.find(socket) != m_remoteDevices.end())
        return;
    // Before any reference is taken, since a client's device is still being constructed.
    if (m_socketSet->getNumSockets() >= vyrNet::SocketSet::MAX_SOCKETS) {
        VYR_WARNING() << getPath() << ": Turning " << device->getName() << " away: " << vyrNet::SocketSet::MAX_SOCKETS
                      << " peers are connected already";
        device->disconnect();
        return;
    }
    try {
        device->startExchange();
    } catch (const vyrNet::NetError& error) {
        VYR_WARNING() << getPath() << ": Could not greet " << device->getName() << ": " << error.what();
        device->disconnect();
        return;
    }
    addObject(device);
    m_socketSet->addSocket(socket);
    m_remoteDevices.insert(socket, device);
    m_order.push_back(device);
}

void HostDevice::unregisterRemoteDevice(vyrNet::Device* device) {
    const auto found = std::find(m_order.begin(), m_order.end(), device);
    if (found == m_order.end())
        return;
    const ref_ptr<vyrNet::Device> keep = device;
    vyrNet::TCPSocket* socket = device->getSocket();
    std::cout << "Remote socket " << static_cast<const void*>(socket) << " closed\n";
    m_order.erase(found);
    m_socketSet->removeSocket(socket);
    m_remoteDevices.erase(socket);
    device->disconnect();
    removeObject(device);
}

void HostDevice::transferMessages() {
    // A handler may unregister devices, or register new ones: those wait for the next pump.
    const Vector<ref_ptr<vyrNet::Device>> devices = m_order;
    for (const auto& device : devices) {
        if (std::find(m_order.begin(), m_order.end(), device) == m_order.end())
            continue;
        try {
            device->transferMessages();
        } catch (const vyrNet::NetError& error) {
            if (!error.getSocket())
                VYR_WARNING() << getPath() << ": Dropping " << device->getName() << ": " << error.what();
            unregisterRemoteDevice(device);
        } catch (const std::exception& error) {
            VYR_WARNING() << getPath() << ": Dropping " << device->getName() << ": " << error.what();
            unregisterRemoteDevice(device);
        }
    }
}

} // namespace vyr
