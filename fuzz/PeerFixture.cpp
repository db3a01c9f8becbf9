/*
 * Sets up what a peer can bind on the host side, and puts it back between inputs. The constructor
 * hangs one component under the system root and fills it, the destructor takes it off again, and
 * the raw pointers kept in between refer to that component's children. Bindings run both ways:
 * peers ask for these objects by path, while bindFrom() asks a peer for its own.
 */
#include "PeerFixture.h"

#include <vyrData/CpuBuffer.h>
#include <vyrData/format/AbstractFormat.h>

namespace vyr::fuzz {

namespace {

vyrData::Buffer* addBuffer(Component* owner, const char* name, const char* format) {
    auto* buffer = new vyrData::Buffer(name, vyrData::getFormat(format), nullptr);
    owner->addObject(buffer);
    return buffer;
}

template <typename T>
Value<T>* addValue(Component* owner, const char* name, const T& content) {
    auto* value = new Value<T>(name, content);
    owner->addObject(value);
    return value;
}

// Converts from double to the buffer's own format, so the same call fills 64-bit and 32-bit rows.
// An empty vector leaves the buffer with no rows.
void write(vyrData::Buffer* buffer, const std::vector<double>& rows) {
    buffer->resize(rows.size(), true);
    vyrData::CpuBuffer* cpu = buffer->getCpuBuffer();
    cpu->update();
    vyrData::transform(cpu->ptr(), cpu->getFormat(), rows.data(), vyrData::getFormat("Real"), rows.size());
    cpu->commit();
}

} // namespace

// Keeps the order of the child list, as the fuzzer takes the last entry for the peer that has just
// joined.
std::vector<vyrNet::Device*> FuzzHost::peers() const {
    std::vector<vyrNet::Device*> devices;
    for (Object* child : getObjects()) {
        if (auto* device = dynamic_cast<vyrNet::Device*>(child))
            devices.push_back(device);
    }
    return devices;
}

vyrNet::Device* FuzzHost::peer() const {
    const std::vector<vyrNet::Device*> devices = peers();
    return devices.empty() ? nullptr : devices.front();
}

PeerFixture::PeerFixture() : m_place(new Component("Fuzz")) {
    root()->addObject(m_place.get());
    m_rows = addBuffer(m_place.get(), "rows", "Real:64bit");
    m_mirror = addBuffer(m_place.get(), "mirror", "Real:32bit");
    addBuffer(m_place.get(), "entities", "EntityPtr");
    m_speed = addValue(m_place.get(), "speed", 4.5);
    m_count = addValue(m_place.get(), "count", 3);
    m_position = addValue(m_place.get(), "position", Vec3(1.0, 2.0, 3.0));
    m_heading = addValue(m_place.get(), "heading", 0.5);
    m_place->addObject(new AbstractValue("label", vyrData::getFormat("String")));
    reset();
}

PeerFixture::~PeerFixture() {
    root()->removeObject(m_place.get());
}

void PeerFixture::bindFrom(vyrNet::Device* device) {
    device->addObject(new vyrNet::Device::Binding(device, "Fuzz.mirror", "Peer.rows"));
    device->addObject(new vyrNet::Device::Binding(device, "Fuzz.heading", "Peer.heading"));
    // Comes after both bindings are added, so that one call covers them.
    device->rebind();
}

// Restores sizes as well as contents: three rows in one buffer, none in the mirror. The values
// repeat those given in the constructor, so change both together.
void PeerFixture::reset() {
    write(m_rows, {1.0, 2.0, 3.0});
    write(m_mirror, {});
    m_speed->set(4.5);
    m_count->set(3);
    m_position->set(Vec3(1.0, 2.0, 3.0));
    m_heading->set(0.5);
}

} // namespace vyr::fuzz
