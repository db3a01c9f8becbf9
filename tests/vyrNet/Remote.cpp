/*
 * Runs both ends of a network connection in one process and moves their messages by hand.
 * connect() makes a client device and waits for the one that m_host accepts for it, while
 * pumpUntil() turns both hosts over until a test's condition holds.
 */
#include "Remote.h"

#include <vyrData/CpuBuffer.h>
#include <vyrData/format/AbstractFormat.h>

namespace vyrNet::test {

namespace {

constexpr int MAX_ROUNDS = 200000;

} // namespace

std::vector<vyrNet::Device*> TestHost::devices() const {
    std::vector<vyrNet::Device*> result;
    for (vyr::Object* child : getObjects())
        if (auto* device = dynamic_cast<vyrNet::Device*>(child))
            result.push_back(device);
    return result;
}

RemoteTest::RemoteTest() : m_host(new TestHost) {}

RemoteTest::~RemoteTest() {
    for (const auto& client : m_clients)
        vyr::HostDevice::instance()->unregisterRemoteDevice(client.get());
    // devices() returns a vector of its own, so the loop stays valid while devices leave the host.
    for (Device* device : m_host->devices())
        m_host->unregisterRemoteDevice(device);
    vyr::root()->removeObject(m_host.get());
    for (const auto& place : m_places)
        vyr::root()->removeObject(place.get());
}

void RemoteTest::pump(int rounds) {
    for (int round = 0; round < rounds; ++round) {
        m_host->acceptConnection();
        m_host->transferMessages();
        vyr::HostDevice::instance()->transferMessages();
    }
}

bool RemoteTest::pumpUntil(const std::function<bool()>& done) {
    for (int round = 0; round < MAX_ROUNDS; ++round) {
        if (done())
            return true;
        pump(1);
    }
    // The last round may have met the condition, so it is asked once more.
    return done();
}

Device* RemoteTest::connect() {
    // Taken before the client exists, so the wait is for a new device. The comparison also has to
    // come first in the condition, because accepted() needs a list that is not empty.
    const std::size_t before = m_host->getNumRemoteDevices();
    Device* client = m_clients.emplace_back(new Device("127.0.0.1", m_host->port())).get();
    EXPECT_TRUE(pumpUntil(
        [&] { return m_host->getNumRemoteDevices() > before && client->isReady() && accepted()->isReady(); }));
    return client;
}

vyr::Component* RemoteTest::place(const vyr::Name& name) {
    auto* component = m_places.emplace_back(new vyr::Component(name)).get();
    vyr::root()->addObject(component);
    return component;
}

vyrData::Buffer* RemoteTest::addBuffer(vyr::Component* owner, const char* name, const char* format) {
    auto* buffer = new vyrData::Buffer(name, vyrData::getFormat(format), nullptr);
    owner->addObject(buffer);
    return buffer;
}

} // namespace vyrNet::test
