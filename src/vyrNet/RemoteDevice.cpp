#include <vyrNet/RemoteDevice.h>

#include <vyr/Fatal.h>
#include <vyr/Logger.h>
#include <vyr/device/CpuDevice.h>
#include <vyr/object/XmlError.h>
#include <vyr/value/AbstractValue.h>
#include <vyrData/Buffer.h>
#include <vyrData/format/AbstractFormat.h>
#include <vyrNet/HostDevice.h>
#include <vyrNet/NetError.h>
#include <vyrNet/RemoteBuffer.h>
#include <vyrNet/RemoteValue.h>

#include "vyr/ScopedAssignment.h"
#include "vyr/object/Descriptions.h"
#include "vyr/object/KeepAlive.h"
#include "vyrNet/Wire.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>

namespace vyrNet {

using vyr::VyrString;
using wire::ProtocolError;

namespace {

/// Steps of one pump, so that a peer that never stops sending cannot keep it from returning.
constexpr int MAX_STEPS_PER_PUMP = 4096;

/// Bytes of a payload that are sent together with the header.
constexpr std::uint32_t SMALL_PAYLOAD = 1024;

/// The receive buffer grows by doubling as bytes arrive, from this size on, and never beyond the payload.
constexpr std::size_t MIN_RECEIVE_STEP = std::size_t{64} * 1024;

/// Only ports that a connection can use.
std::uint16_t parsePort(vyr::TiXmlElement* element, const char* text) {
    unsigned value = 0;
    const char* end = text + std::strlen(text);
    const auto [last, error] = std::from_chars(text, end, value, 10);
    if (error != std::errc() || last != end || value < 1 || value > std::numeric_limits<std::uint16_t>::max())
        VYR_XML_ERROR(element, "The port of a device must be a number from 1 to 65535, not '%s'", text);
    return static_cast<std::uint16_t>(value);
}

[[noreturn]] void refuse(const VyrString& message) {
    throw ProtocolError(message);
}

} // namespace

Device::Binding::Binding(Device* device, const VyrString& local, const VyrString& remote)
    : Object(local + ':' + remote), m_device(device), m_local(local), m_remote(remote) {}

void Device::Binding::rebind() {
    if (!getEnableRebind() || !m_device)
        return;
    Object* local = getAutoScopedResource(vyr::Path(m_local), Object::ClassModel());
    if (!local)
        return;
    // It goes first, so that a refused bind leaves no binding behind. Taking itself off the device rebinds it again,
    // which must then find nothing more to do.
    const auto alive = vyr::keepAlive(this);
    Device* device = std::exchange(m_device, nullptr);
    device->removeObject(this);
    if (auto* buffer = dynamic_cast<vyrData::Buffer*>(local))
        device->bindBuffer(buffer, m_remote);
    // The value is not bound to the remote path, which names the peer's value: here it would lead to nothing, or to
    // whatever this tree holds there, which the value would then follow. The pairing takes the path as it is.
    else if (vyr::AbstractValue* value = vyr::valueOf(local))
        device->bindValue(value, m_remote);
    else
        VYR_WARNING() << getPath() << ": '" << m_local << "' is neither a value nor a buffer, so it is not bound";
}

Device::Device(const VyrString& address, std::uint16_t port)
    : vyr::Device(VyrString::format("Network device: %s:%d", address.c_str(), port), REMOTE, "Remote", UNKNOWN_ORDER) {
    try {
        m_socket = new TCPSocket(IPAddress(address, port), false);
    } catch (const NetError& error) {
        throw NetError(
            VyrString::format("Could not set up socket with server %s:%u, '%s'", address.c_str(), port, error.what()));
    }
    std::cout << getPath() << ": Connected to " << address << ':' << port << '\n';
    vyr::HostDevice::instance()->registerRemoteDevice(this);
}

Device::Device(TCPSocket* socket)
    : vyr::Device(VyrString::format("Network device: %s", socket->adr().string().c_str()), REMOTE, "Remote",
                  UNKNOWN_ORDER),
      m_socket(socket) {}

Device::~Device() {
    std::cout << "Destroying network device: " << getPath() << '\n';
    disconnect();
}

Device* Device::load(vyr::TiXmlElement* element, Device* /*device*/) {
    const char* name = vyr::requireAttribute(element, "name", "Must specify a name for the device!");
    const char* address = vyr::requireAttribute(element, "address", "Must specify a address for the device!");
    const std::uint16_t port =
        parsePort(element, vyr::requireAttribute(element, "port", "Must specify a port for the device!"));
    // All is checked before the connection is made.
    for (vyr::TiXmlElement* child : vyr::ChildElements(element, "Binding")) {
        static_cast<void>(vyr::requireAttribute(child, "local", "Binding does not have a local binding!"));
        static_cast<void>(vyr::requireAttribute(child, "remote", "Binding does not have a remote binding!"));
    }

    vyr::ref_ptr<Device> device = new Device(address, port);
    device->setName(name);
    for (vyr::TiXmlElement* child : vyr::ChildElements(element, "Binding"))
        device->addObject(new Binding(device, child->Attribute("local"), child->Attribute("remote")));
    return device.release();
}

bool Device::isReady() const {
    return m_socket && m_knowsByteOrder;
}

bool Device::mayCross(const vyrData::AbstractFormat* format) {
    return format->isPlain() && !format->holdsAddresses();
}

bool Device::canSwap(const vyrData::AbstractFormat* format) const {
    return format->getByteSwapFunction() || getByteOrder() == vyr::CpuDevice::instance()->getByteOrder();
}

bool Device::requireCrossing(const vyrData::AbstractFormat* format, const VyrString& what) const {
    if (!mayCross(format)) {
        VYR_ERROR() << getPath() << ": " << what << " can not be mirrored: the elements of " << format->fullName()
                    << " are no plain data";
        return false;
    }
    return true;
}

void Device::bindValue(vyr::AbstractValue* value) {
    bindValue(value, value->getBindPath().str());
}

void Device::bindValue(vyr::AbstractValue* value, const VyrString& remotePath) {
    if (!m_socket) {
        VYR_ERROR() << getPath() << ": Can not bind '" << value->getPath() << "', the device is not connected";
        return;
    }
    if (remotePath.empty()) {
        VYR_ERROR() << getPath() << ": Can not bind '" << value->getPath() << "' without the peer's path";
        return;
    }
    if (!value->getType()) {
        VYR_ERROR() << getPath() << ": Can not bind '" << value->getPath() << "', which has no type";
        return;
    }
    const vyrData::AbstractFormat* format = value->getType()->getDefaultFormat();
    if (!requireCrossing(format, "The value '" + value->getPath() + "'"))
        return;
    if (isReady() && !canSwap(format)) {
        VYR_ERROR() << getPath() << ": The value '" << value->getPath()
                    << "' can not be mirrored: the peer has another "
                    << "byte order, and " << format->fullName() << " can not change it";
        return;
    }
    // A second pairing would send each update that the first receives back out, and the two sides would echo it for
    // ever.
    for (const auto& proxy : m_values) {
        if (proxy->getLocalValue() == value) {
            VYR_ERROR() << getPath() << ": The value '" << value->getPath()
                        << "' is mirrored on this connection already";
            return;
        }
    }
    const auto id = static_cast<std::uint32_t>(m_values.size());
    m_values.push_back(new AbstractValue(value, value->getPath(), this, id));

    wire::Writer message;
    message.word(id);
    message.string(remotePath);
    message.string(value->getType()->getName().str());
    queueBindMessage(BIND_VALUE, std::move(message.bytes()));
}

void Device::bindBuffer(vyrData::Buffer* buffer, const VyrString& remotePath) {
    if (!m_socket) {
        VYR_ERROR() << getPath() << ": Can not bind '" << buffer->getPath() << "', the device is not connected";
        return;
    }
    // A Buffer that the peer bound streams through its copy here, which takes the peer's rows too.
    Buffer* streaming = copyOf(buffer);
    if (streaming && streaming->m_receivedFormat) {
        VYR_ERROR() << getPath() << ": The buffer '" << buffer->getPath() << "' is bound on this connection already";
        return;
    }
    const vyrData::AbstractFormat* format = buffer->getCpuBuffer()->getFormat();
    if (!requireCrossing(format, "The buffer '" + buffer->getPath() + "'"))
        return;
    const std::size_t id = m_buffers.size();
    wire::Writer message;
    message.word(static_cast<std::uint32_t>(id));
    message.string(remotePath);
    message.string(buffer->getType()->getName().str());
    message.string(format->getName());
    queueBindMessage(BIND_BUFFER, std::move(message.bytes()));

    if (streaming) {
        streaming->receiveAs(id, format, remotePath);
        m_buffers.push_back(streaming);
        return;
    }
    receiveInto(buffer, id, format, remotePath);
}

void Device::receiveInto(vyrData::Buffer* buffer, std::size_t id, const vyrData::AbstractFormat* format,
                         const VyrString& remotePath) {
    const vyr::ref_ptr<Buffer> proxy = new Buffer(format->getType(), format, remotePath, this, id);
    proxy->setReadOnly();
    if (buffer)
        buffer->registerDeviceBuffer(proxy);
    if (id == m_buffers.size())
        m_buffers.push_back(proxy);
    else
        m_buffers[id] = proxy;
}

Buffer* Device::copyOf(vyrData::Buffer* buffer) {
    return buffer->hasDeviceBuffer(this) ? static_cast<Buffer*>(buffer->getDeviceBuffer(this)) : nullptr;
}

void Device::queueBindMessage(MessageType type, vyr::VectorPOD<unsigned char>&& payload) {
    OutgoingMessage& message = *m_queue.increment(1);
    wire::writeWord(message.header.data(), type);
    wire::writeWord(message.header.data() + 4, static_cast<std::uint32_t>(payload.size()));
    message.ownPayload = std::move(payload);
    message.payload = message.ownPayload.ptr();
    message.size = static_cast<std::uint32_t>(message.ownPayload.size());
}

void Device::sendMessage(Header header, unsigned char* payload, const vyr::Callback& completion) {
    OutgoingMessage& message = *m_queue.increment(1);
    std::memcpy(message.header.data(), &header, sizeof(Header));
    message.payload = payload;
    message.size = wire::readWord(message.header.data() + 4);
    message.completion = completion;
}

void Device::queueBufferUpdate(Buffer* proxy, std::uint32_t bytes) {
    sendMessage(wire::headerOf(BUFFER_UPDATE, bytes), proxy->m_storage, [proxy] { proxy->transferCompleted(); });
    m_queue.back().filler = proxy;
}

bool Device::isToBeFilled(const Buffer* proxy) const {
    return std::any_of(m_queue.begin(), m_queue.end(),
                       [proxy](const OutgoingMessage& message) { return message.filler == proxy; });
}

void Device::startExchange() {
    const auto order = static_cast<unsigned char>(vyr::CpuDevice::instance()->getByteOrder() & 0xff);
    // The first byte on a new connection always fits.
    m_socket->sendBlocking(&order, 1);
    m_socket->setBlocking(false);
}

void Device::transferMessages() {
    for (int step = 0; m_socket && step < MAX_STEPS_PER_PUMP; ++step) {
        m_socket->select(0);
        bool moved = false;
        // Reading goes on while the socket cannot take more, or two busy peers would wait for each other.
        if (m_socket->readyToReceive())
            moved = receiveMessages();
        if (m_socket && m_socket->readyToSend() && !m_queue.empty())
            moved = sendMessages() || moved;
        if (!moved)
            return;
    }
}

bool Device::receiveMessages() {
    if (!m_knowsByteOrder) {
        unsigned char order = 0;
        if (m_socket->recv(&order, 1) == 0)
            return false;
        if (order != LITTLE_ENDIAN_ORDER && order != BIG_ENDIAN_ORDER)
            refuse("The peer gave the byte order " + std::to_string(order));
        setByteOrder(static_cast<ByteOrder>(order));
        m_knowsByteOrder = true;
        std::cout << "Got remote byte order: " << int(order) << '\n';
        // Values bound before the peer's byte order was known send their content now.
        for (const auto& value : m_values) {
            if (!canSwap(value->getFormat()))
                refuse("The value '" + value->getRemotePath() + "' can not change its byte order for the peer");
            value->transferCompleted();
        }
        return true;
    }

    if (m_received < 0) {
        const std::size_t got =
            m_socket->recv(m_headerBytes.data() + m_headerReceived, sizeof(Header) - m_headerReceived);
        m_headerReceived += static_cast<std::uint32_t>(got);
        if (m_headerReceived < sizeof(Header))
            return got > 0;
        m_headerReceived = 0;
        m_header = {wire::readWord(m_headerBytes.data()), wire::readWord(m_headerBytes.data() + 4)};
        const bool isKnown = m_header.type == BIND_VALUE || m_header.type == VALUE_UPDATE ||
                             m_header.type == BIND_BUFFER || m_header.type == BUFFER_UPDATE;
        if (!isKnown)
            refuse(VyrString::format("Unknown remote message: %u (%u bytes)", m_header.type, m_header.size));
        if (m_header.size < 4)
            refuse(VyrString::format("The message %#x has a payload of %u bytes", m_header.type, m_header.size));
        m_received = 0;
        return true;
    }

    // Memory is taken as the bytes arrive, not as the header claims. It is not cleared first: the socket fills it, and
    // the message is handled only once every byte has arrived.
    const std::size_t size = m_header.size;
    const auto received = static_cast<std::size_t>(m_received);
    if (received == m_receiveBuffer.size())
        m_receiveBuffer.resizeForOverwrite(
            std::min(size, std::max({2 * received, MIN_RECEIVE_STEP, m_receiveBuffer.capacity()})));
    const std::size_t got = m_socket->recv(m_receiveBuffer.ptr() + received, m_receiveBuffer.size() - received);
    m_received += static_cast<std::int64_t>(got);
    if (static_cast<std::size_t>(m_received) < size)
        return got > 0;
    m_received = -1;
    handleMessage(m_header, m_receiveBuffer.ptr());
    m_receiveBuffer.clear(vyr::Container::ADAPTIVE_SHRINK);
    return true;
}

bool Device::sendMessages() {
    if (m_queue.empty())
        return false;
    if (Buffer* proxy = std::exchange(m_queue.front().filler, nullptr)) {
        const std::optional<std::uint32_t> bytes = proxy->fillUpdate();
        if (!bytes) {
            m_queue.erase(std::size_t(0));
            return true;
        }
        OutgoingMessage& update = m_queue.front();
        update.payload = proxy->m_storage;
        update.size = *bytes;
        wire::writeWord(update.header.data() + 4, *bytes);
    }
    OutgoingMessage& message = m_queue.front();
    std::uint32_t moved = 0;
    if (message.sent < sizeof(Header)) {
        // The header goes with the start of the payload, so that a small message is one segment, and its second half
        // does not wait for the peer's acknowledgement of the first.
        std::array<unsigned char, sizeof(Header) + SMALL_PAYLOAD> staged;
        const std::uint32_t headerLeft = sizeof(Header) - message.sent;
        const std::uint32_t payloadPart = std::min<std::uint32_t>(message.size, SMALL_PAYLOAD);
        std::memcpy(staged.data(), message.header.data() + message.sent, headerLeft);
        if (payloadPart > 0)
            std::memcpy(staged.data() + headerLeft, message.payload, payloadPart);
        moved = m_socket->send(staged.data(), headerLeft + payloadPart);
        message.sent += moved;
    } else {
        const std::uint32_t done = message.sent - sizeof(Header);
        moved = m_socket->send(message.payload + done, message.size - done);
        message.sent += moved;
    }
    if (message.sent < sizeof(Header) + message.size)
        return moved > 0;
    // Taken off first, so that what the completion queues goes behind the others.
    const vyr::Callback completion = std::move(message.completion);
    m_queue.erase(std::size_t(0));
    if (completion)
        completion();
    return true;
}

void Device::handleMessage(Header header, unsigned char* payload) {
    switch (header.type) {
    case BIND_VALUE:
        return handleBindValue(payload, header.size);
    case VALUE_UPDATE:
        return handleValueUpdate(payload, header.size);
    case BIND_BUFFER:
        return handleBindBuffer(payload, header.size);
    case BUFFER_UPDATE:
        return handleBufferUpdate(payload, header.size);
    default:
        refuse(VyrString::format("Unknown remote message: %u (%u bytes)", header.type, header.size));
    }
}

void Device::handleBindValue(const unsigned char* payload, std::uint32_t size) {
    wire::Reader reader(payload, size);
    const std::uint32_t id = reader.word();
    const VyrString path = reader.string();
    const VyrString typeName = reader.string();
    reader.expectEnd();

    // Both sides keep their pairings in one order, so an update finds the right value whichever side bound it. A bind
    // that crossed one of ours has the id that ours took, and cannot be paired soundly.
    if (id != m_values.size())
        refuse(VyrString::format("The peer bound the value '%s' as %u, while this side has %zu pairings: both sides "
                                 "bound values at once",
                                 path.c_str(), id, m_values.size()));
    vyr::AbstractValue* value = vyr::valueOf(vyr::root()->getResource(vyr::Path(path)));
    if (!value)
        refuse("The peer bound the value '" + path + "', which does not exist");
    if (!value->getType() || value->getType()->getName().str() != typeName)
        refuse("The peer bound the value '" + path + "' as " + typeName + ", which it is not");
    if (!mayCross(value->getType()->getDefaultFormat()) || !canSwap(value->getType()->getDefaultFormat()))
        refuse("The peer bound the value '" + path + "', which can not be mirrored");

    AbstractValue* proxy = new AbstractValue(value, path, this, id);
    m_values.push_back(proxy);
    proxy->sendUpdate();
    std::cout << VyrString::format("Bound value '%s' to id %u\n", path.c_str(), id);
}

void Device::handleValueUpdate(const unsigned char* payload, std::uint32_t size) {
    wire::Reader reader(payload, size);
    const std::uint32_t id = reader.word();
    if (id >= m_values.size())
        refuse(VyrString::format("The peer updated the value %u, of %zu", id, m_values.size()));
    // Setting the local value may end this connection.
    const vyr::ref_ptr<AbstractValue> proxy = m_values[id];
    const unsigned char* content = reader.take(proxy->getFormat()->getSize());
    reader.expectEnd();
    proxy->receive(content);
}

void Device::handleBindBuffer(const unsigned char* payload, std::uint32_t size) {
    wire::Reader reader(payload, size);
    const std::uint32_t id = reader.word();
    const VyrString path = reader.string();
    // The type name is the peer's own, which may be spelled otherwise: the format is looked up in the Buffer's type.
    static_cast<void>(reader.string());
    const VyrString formatName = reader.string();
    reader.expectEnd();

    auto* buffer = dynamic_cast<vyrData::Buffer*>(vyr::root()->getResource(vyr::Path(path)));
    if (!buffer)
        refuse("The peer bound the buffer '" + path + "', which does not exist");
    const vyrData::AbstractFormat* format = buffer->getType()->getFormat(formatName);
    if (!format)
        refuse("The peer bound the buffer '" + path + "' in the format " + formatName + ", which it does not have");
    // One copy streams to the peer, and it cannot send two messages in one storage.
    const vyr::ref_ptr<Buffer> bound = copyOf(buffer);
    if (bound && !bound->isReadOnly())
        refuse("The peer bound the buffer '" + path + "', which it has bound on this connection already");
    if (!mayCross(format) || !canSwap(format))
        refuse("The peer bound the buffer '" + path + "', which can not be mirrored");

    const vyr::ref_ptr<Buffer> proxy = new Buffer(buffer->getType(), format, path, this, id);
    // A Buffer has one copy on this device, so the one that streams takes over the rows that this side bound, in the
    // format that it asked for, and takes the place of the copy that only received them.
    if (bound) {
        VYR_ASSERT(m_buffers[bound->m_receivedId] == bound, "A remote buffer is not at the place of its id");
        proxy->receiveAs(bound->m_receivedId, bound->m_receivedFormat, bound->m_receivedPath);
        m_buffers[bound->m_receivedId] = proxy;
        bound->detach();
    }
    m_buffers.push_back(proxy);
    // Registering sends the first update.
    buffer->registerDeviceBuffer(proxy);
    std::cout << VyrString::format("Bound buffer '%s' to id %u\n", path.c_str(), id);
}

void Device::handleBufferUpdate(const unsigned char* payload, std::uint32_t size) {
    wire::Reader reader(payload, size);
    const std::uint32_t id = reader.word();
    const std::uint32_t count = reader.word();
    const std::uint32_t first = reader.word();
    if (id >= m_buffers.size() || !m_buffers[id]->receivesAs(id))
        refuse(VyrString::format("The peer sent rows for the buffer %u, which this side did not bind", id));
    const vyr::ref_ptr<Buffer> proxy = m_buffers[id];
    const vyrData::AbstractFormat* format = proxy->m_receivedFormat;
    const std::uint64_t rows = std::uint64_t(first) + count;
    const std::size_t rowSize = format->getSize();
    if (rows > std::numeric_limits<std::uint64_t>::max() / rowSize)
        refuse("The peer sent more rows than a message can hold");
    const unsigned char* content = reader.take(rows * rowSize) + std::uint64_t(first) * rowSize;
    reader.expectEnd();

    // A buffer that was destroyed here takes no more rows.
    vyrData::Buffer* buffer = proxy->getAbstractBuffer();
    if (!buffer)
        return;
    // So that a copy which also streams the Buffer does not send the rows back.
    const vyr::ScopedAssignment receiving(proxy->m_receiving, true);
    vyrData::CpuBuffer* cpu = buffer->getCpuBuffer();
    cpu->update();
    const std::size_t before = cpu->size();
    buffer->presize(rows, first, vyr::CpuDevice::instance());
    // A count that the buffer refused, while errors do not throw, left the copy as it was.
    if (cpu->size() < rows)
        refuse(VyrString::format("The peer sent %llu rows for the buffer '%s', which can not hold them",
                                 static_cast<unsigned long long>(rows), buffer->getPath().c_str()));
    // Rows that the message skips and the copy did not have get the default, never what the memory held.
    if (before < first)
        cpu->initialize({before, first});
    vyrData::transform(cpu->getElement(first), cpu->getFormat(), content, format, count);
    wire::settleFlags(cpu->getFormat(), cpu->getElement(first), count);
    buffer->resize(rows, true);
    cpu->commit();
}

void Device::disconnect() {
    m_queue.clear();
    if (m_socket)
        m_socket->close();
    m_socket = nullptr;
    // The copies hold this device, so they must go for it to go.
    for (const auto& buffer : m_buffers)
        buffer->detach();
    for (const auto& value : m_values)
        value->detach();
    m_buffers.clear();
    m_values.clear();
    vyr::VectorPOD<unsigned char>().swap(m_receiveBuffer);
    m_received = -1;
}

vyr::Object* Device::getResourceImpl(const vyr::Path& /*path*/, vyr::Model* /*model*/) {
    return nullptr;
}

// Each part checks the switch itself, and the line is said also while it is off.
void Device::rebind() {
    const auto alive = vyr::keepAlive(this);
    vyr::Device::rebind();
    std::cout << getPath() << ": Rebinding " << m_buffers.size() << " buffers\n";
    // A rebind may bind more.
    for (std::size_t i = 0; i < m_buffers.size(); ++i) {
        const vyr::ref_ptr<Buffer> buffer = m_buffers[i];
        buffer->rebind();
    }
}

vyrData::DeviceBuffer* Device::createBuffer(const vyrData::AbstractType* /*type*/,
                                            const vyrData::AbstractFormat* /*format*/,
                                            const vyr::AbstractValue* /*defaultValue*/) {
    VYR_ABORT();
}

vyr::SyncTag* Device::sendData(const void* source, vyrData::DeviceBuffer* target, std::size_t offset, std::size_t count,
                               bool /*blocking*/) {
    auto* proxy = static_cast<Buffer*>(target);
    VYR_ASSERT(offset + count <= proxy->capacity(), "Rows beyond the capacity of a remote buffer");
    const std::size_t rowSize = proxy->getFormat()->getSize();
    if (count > 0)
        std::memcpy(proxy->rows() + offset * rowSize, source, count * rowSize);
    return nullptr;
}

vyr::SyncTag* Device::receiveData(void* target, vyrData::DeviceBuffer* source, std::size_t offset, std::size_t count,
                                  bool /*blocking*/) {
    const auto* proxy = static_cast<const Buffer*>(source);
    VYR_ASSERT(offset + count <= proxy->capacity(), "Rows beyond the capacity of a remote buffer");
    const std::size_t rowSize = proxy->getFormat()->getSize();
    if (count > 0)
        std::memcpy(target, proxy->rows() + offset * rowSize, count * rowSize);
    return nullptr;
}

} // namespace vyrNet
