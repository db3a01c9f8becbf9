#include <vyrNet/RemoteBuffer.h>

#include <vyr/Fatal.h>
#include <vyr/Logger.h>
#include <vyr/device/CpuDevice.h>
#include <vyr/object/Component.h>
#include <vyr/value/AbstractValue.h>
#include <vyrData/Buffer.h>
#include <vyrData/format/AbstractFormat.h>
#include <vyrNet/RemoteDevice.h>

#include "vyr/ScopedAssignment.h"
#include "vyr/object/KeepAlive.h"
#include "vyrNet/Wire.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>
#include <string>

namespace vyrNet {

namespace {

constexpr std::size_t STORAGE_ALIGNMENT = 64;

bool isForeignOrder(const vyr::Device* device) {
    return device->getByteOrder() != vyr::CpuDevice::instance()->getByteOrder();
}

} // namespace

Buffer::Buffer(const vyrData::AbstractType* type, const vyrData::AbstractFormat* format, const vyr::VyrString& path,
               vyr::Device* device, std::size_t id)
    : DeviceBuffer(type, format, format->getDefaultValue(), device, &Buffer::initializeElements), m_id(id),
      m_remoteDevice(static_cast<Device*>(device)), m_path(path) {
    // Even an update of no rows has its header.
    reallocate(0, false);
}

Buffer::~Buffer() {
    std::cout << vyr::Object::getPath() << ": Destroying buffer\n";
    m_allocator.deallocateBytes(m_storage, m_storageBytes);
}

void Buffer::read(const void* /*source*/, std::size_t /*count*/, const vyrData::AbstractFormat* /*sourceFormat*/) {
    VYR_ABORT("TODO");
}

void Buffer::swapImplementation(vyrData::DeviceBuffer* /*other*/) {
    VYR_ABORT("TODO");
}

void Buffer::reallocate(std::size_t capacity, bool /*keep*/) {
    // An update on its way is sent from the storage. It is filled just before its first byte goes, and nothing is
    // updated after that until it has gone.
    VYR_ASSERT(!m_inFlight || m_isFilling, "A remote buffer's storage is replaced while it is sent");
    const std::size_t bytes = HEADER_SIZE + capacity * getFormat()->getSize();
    auto* storage = static_cast<unsigned char*>(m_allocator.allocateBytes(bytes, STORAGE_ALIGNMENT));
    m_allocator.deallocateBytes(std::exchange(m_storage, storage), m_storageBytes);
    m_storageBytes = bytes;
}

void Buffer::setReadOnly() {
    m_readOnly = true;
    receiveAs(m_id, getFormat(), m_path);
}

void Buffer::receiveAs(std::size_t id, const vyrData::AbstractFormat* format, const vyr::VyrString& path) {
    m_receivedId = id;
    m_receivedFormat = format;
    m_receivedPath = path;
}

void Buffer::setAbstractBuffer(vyrData::Buffer* buffer) {
    if (!m_readOnly && getAbstractBuffer())
        getAbstractBuffer()->getUpdateEvent().removeCallback(&m_updateCallback);
    DeviceBuffer::setAbstractBuffer(buffer);
    forgetRevision();
    if (!m_readOnly && buffer) {
        buffer->getUpdateEvent().addCallback(&m_updateCallback);
        // A copy that moves to another Buffer may still have an update on its way.
        updateCallback(buffer);
    }
}

void Buffer::initializeElements(vyrData::DeviceBuffer* buffer, const vyr::IndexRangeT<std::size_t>& range) {
    auto* proxy = static_cast<Buffer*>(buffer);
    const vyrData::AbstractFormat* format = proxy->getFormat();
    const vyr::AbstractValue* value = proxy->getDefaultValue();
    if (range.empty())
        return;
    // One row is converted and swapped, and the others copy it in ever larger blocks.
    const std::size_t rowSize = format->getSize();
    unsigned char* first = proxy->rows() + range.begin() * rowSize;
    vyrData::transform(first, format, value->ptr(), value->getFormat(), 1);
    if (isForeignOrder(proxy->getDevice()))
        format->swapByteOrder(first, first, 1);
    for (std::size_t done = 1; done < range.size();) {
        const std::size_t block = std::min(done, range.size() - done);
        std::memcpy(first + done * rowSize, first, block * rowSize);
        done += block;
    }
}

// A Buffer that is resized and then committed changes twice, and sending its rows twice would halve the rate of
// mirroring. So an update takes the rows only when its first byte goes, and the changes made until then go with it.
void Buffer::updateCallback(vyrData::Buffer* /*buffer*/) {
    if (m_receiving)
        return;
    if (!m_inFlight)
        return sendBufferUpdate();
    if (m_pending)
        std::cout << "---------------> Skipping buffer update\n";
    m_pending = true;
    m_followUp = !m_remoteDevice->isToBeFilled(this);
}

std::optional<std::uint32_t> Buffer::payloadBytes(std::size_t count) const {
    const std::uint64_t bytes = HEADER_SIZE + std::uint64_t(count) * getFormat()->getSize();
    if (count > std::numeric_limits<std::uint32_t>::max() || bytes > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(bytes);
}

vyr::VyrString Buffer::describeOversize(std::size_t count) const {
    return vyr::Object::getPath() + ": " + std::to_string(count) + " rows are more than one message can hold";
}

void Buffer::sendBufferUpdate() {
    const vyrData::Buffer* owner = getAbstractBuffer();
    if (!owner || !m_remoteDevice->getSocket())
        return;
    const std::optional<std::uint32_t> bytes = payloadBytes(owner->size());
    if (!bytes) {
        VYR_ERROR() << describeOversize(owner->size());
        return;
    }
    m_inFlight = true;
    m_remoteDevice->queueBufferUpdate(this, *bytes);
}

// The pump fills the update, so a Buffer that has outgrown a message meanwhile is reported without ending the
// connection, and nothing is sent for it.
std::optional<std::uint32_t> Buffer::fillUpdate() {
    const vyrData::Buffer* owner = getAbstractBuffer();
    const std::size_t count = owner ? owner->size() : size();
    const std::optional<std::uint32_t> bytes = payloadBytes(count);
    if (!bytes) {
        m_inFlight = false;
        m_pending = false;
        m_followUp = false;
        vyr::Logger::instance()->getNotify()->errorWithoutThrow(describeOversize(count) + '\n');
        return std::nullopt;
    }
    {
        const vyr::ScopedAssignment filling(m_isFilling, true);
        update();
    }
    // Without a copy to take them from, rows that were not initialized would carry to the peer what the heap held.
    if (owner && !owner->getReference() && size() > 0)
        std::memset(rows(), 0, size() * getFormat()->getSize());
    writeHeader();
    return bytes;
}

void Buffer::transferCompleted() {
    m_inFlight = false;
    m_pending = false;
    if (std::exchange(m_followUp, false))
        sendBufferUpdate();
}

void Buffer::writeHeader() {
    wire::writeWord(m_storage, static_cast<std::uint32_t>(m_id));
    wire::writeWord(m_storage + 4, static_cast<std::uint32_t>(size()));
    wire::writeWord(m_storage + 8, 0);
}

// The path of a copy that only receives is the peer's, which means nothing here. A copy that has been detached stays
// so, also while the tree goes down. One that streams and receives leaves the receiving to a copy of its own, which
// stays with the Buffer that this side bound.
void Buffer::rebind() {
    if (!getEnableRebind() || m_readOnly || m_detached)
        return;
    auto* found = dynamic_cast<vyrData::Buffer*>(vyr::root()->getResource(vyr::Path(m_path)));
    std::cout << vyr::Object::getPath() << ": Rebind buffer! Found: " << static_cast<void*>(found) << '\n';
    vyrData::Buffer* owner = getAbstractBuffer();
    if (!found || found == owner || found->hasDeviceBuffer(getDevice()))
        return;
    const auto alive = vyr::keepAlive(this);
    if (owner)
        owner->unregisterDeviceBuffer(this);
    if (m_receivedFormat) {
        m_remoteDevice->receiveInto(owner, m_receivedId, m_receivedFormat, m_receivedPath);
        m_receivedFormat = nullptr;
    }
    found->registerDeviceBuffer(this);
}

void Buffer::detach() {
    m_detached = true;
    m_pending = false;
    m_followUp = false;
    m_inFlight = false;
    vyrData::Buffer* owner = getAbstractBuffer();
    if (!owner)
        return;
    const auto alive = vyr::keepAlive(this);
    owner->unregisterDeviceBuffer(this);
    owner->removeObject(this);
}

} // namespace vyrNet
