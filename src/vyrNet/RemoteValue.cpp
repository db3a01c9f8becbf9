/*
 * Mirrors one value between this process and a peer. A change of the bound local value reaches
 * updateCallback(), which sends the content at once or, while an earlier message is still in
 * flight, only notes that another is due; transferCompleted() then sends it. In the other
 * direction receive() assigns a peer's bytes to the local value, with m_receiving set so that the
 * change is not echoed.
 */
#include <vyrNet/RemoteValue.h>

#include <vyr/device/CpuDevice.h>
#include <vyrData/format/AbstractFormat.h>
#include <vyrNet/RemoteDevice.h>

#include "vyr/ScopedAssignment.h"
#include "vyrNet/Wire.h"

#include <cstring>
#include <iostream>

namespace vyrNet {

namespace {

constexpr std::size_t ID_SIZE = 4;

} // namespace

AbstractValue::AbstractValue(vyr::AbstractValue* source, const vyr::VyrString& path, Device* device, std::uint32_t id)
    : vyr::AbstractValue(source->getName(), source->getType()), m_id(id),
      m_received(new vyr::AbstractValue("received", source->getType())), m_device(device), m_path(path) {
    bind(source);
    getUpdateEvent().addCallback(&m_updateCallback);
    // One buffer serves each send, so a 12-byte element gives a 16-byte message.
    m_message.resize(ID_SIZE + getFormat()->getSize());
}

AbstractValue::~AbstractValue() {
    std::cout << getPath() << ": Destroying value\n";
    getUpdateEvent().removeCallback(&m_updateCallback);
}

void AbstractValue::rebind() {
    if (getEnableRebind())
        vyr::AbstractValue::rebind();
}

void AbstractValue::updateCallback() {
    if (m_receiving)
        return;
    // The buffer belongs to the running transfer and must not be overwritten. Three updates during
    // one transfer cost a single further message, which carries the latest content.
    if (m_inFlight)
        m_pending = true;
    else
        sendUpdate();
}

void AbstractValue::sendUpdate() {
    if (!getBinding() || !isValid() || !m_device->getSocket())
        return;
    // Until the peer has told its byte order, the content waits.
    if (!m_device->isReady()) {
        m_pending = true;
        return;
    }
    // In this process's byte order: the receiver swaps it.
    const vyrData::AbstractFormat* format = getFormat();
    unsigned char* content = m_message.ptr() + ID_SIZE;
    wire::writeWord(m_message.ptr(), m_id);
    std::memcpy(content, ptr(), format->getSize());
    // Set before the call, so that a completion arriving within it is not overwritten.
    m_inFlight = true;
    m_device->sendMessage(wire::headerOf(Device::VALUE_UPDATE, static_cast<std::uint32_t>(m_message.size())),
                          m_message.ptr(), [this] { transferCompleted(); });
}

void AbstractValue::transferCompleted() {
    m_inFlight = false;
    // Cleared first, since sendUpdate() may set it again.
    if (std::exchange(m_pending, false))
        sendUpdate();
}

void AbstractValue::receive(const unsigned char* content) {
    vyr::AbstractValue* local = getBinding();
    if (!local)
        return;
    const vyrData::AbstractFormat* format = m_received->getFormat();
    std::memcpy(m_received->ptr(), content, format->getSize());
    if (m_device->getByteOrder() != vyr::CpuDevice::instance()->getByteOrder())
        format->swapByteOrder(m_received->ptr(), m_received->ptr(), 1);
    wire::settleFlags(format, m_received->ptr(), 1);
    // The local value's update comes back through this one, and must not go back to the peer.
    const vyr::ScopedAssignment receiving(m_receiving, true);
    local->set(m_received.get());
}

void AbstractValue::detach() {
    m_pending = false;
    m_inFlight = false;
    unbind();
}

} // namespace vyrNet
