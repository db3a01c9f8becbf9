#pragma once

#include <vyr/value/Value.h>
#include <vyrData/Buffer.h>
#include <vyrNet/HostDevice.h>
#include <vyrNet/RemoteDevice.h>

#include "peer/Mirroring.h"
#include "support/Descriptions.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vyrNet::test {

/// A host device of the test's own, which listens on a port that the system chose.
class TestHost : public vyr::HostDevice {
public:
    TestHost() : HostDevice("TestHost", 0) { acceptConnection(); }

    [[nodiscard]] std::uint16_t port() const { return getServerSocket()->adr().port(); }

    /// The remote devices it accepted, in order.
    [[nodiscard]] std::vector<vyrNet::Device*> devices() const;

protected:
    ~TestHost() override = default;
};

/// Both ends of the connections live in this process, in one tree: a client's devices belong to the process's host
/// device, the accepted ones to the test's.
class RemoteTest : public vyr::test::DescriptionTest {
protected:
    RemoteTest();
    ~RemoteTest() override;

    /// Accepts and pumps on both sides until the condition holds, within a bound of rounds.
    [[nodiscard]] bool pumpUntil(const std::function<bool()>& done);

    /// A few rounds of accepting and pumping on both sides.
    void pump(int rounds = 4);

    /// A client connected to the test's host, once both ends know each other's byte order.
    Device* connect();

    /// The device of the test's host that the last connect() made.
    [[nodiscard]] Device* accepted() const { return m_host->devices().back(); }

    /// A component under the root.
    vyr::Component* place(const vyr::Name& name);

    /// A Buffer in the component.
    vyrData::Buffer* addBuffer(vyr::Component* owner, const char* name, const char* format);

    template <typename T>
    vyr::Value<T>* addValue(vyr::Component* owner, const char* name, T content) {
        auto* value = new vyr::Value<T>(name, content);
        owner->addObject(value);
        return value;
    }

    vyr::ref_ptr<TestHost> m_host;
    std::vector<vyr::ref_ptr<Device>> m_clients;
    std::vector<vyr::ref_ptr<vyr::Component>> m_places;
};

using mirroring::rowsOf;
using mirroring::write;

} // namespace vyrNet::test
