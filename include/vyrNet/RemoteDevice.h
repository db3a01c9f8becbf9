#pragma once

#include <vyr/Callback.h>
#include <vyr/Vector.h>
#include <vyr/device/Device.h>
#include <vyrNet/TCPSocket.h>

#include <array>
#include <cstdint>

namespace vyr {
class HostDevice;
}

namespace vyrData {
class Buffer;
}

namespace vyrNet {

class AbstractValue;
class Buffer;

/// The 8 bytes in front of every message: its type and the size of its payload, both in network byte order.
struct Header {
    std::uint32_t type;
    std::uint32_t size;
};

/// The peer of this process on one TCP connection, which mirrors values and buffers between the two.
///
/// A client makes one, from code or from a "Device" element of the type "Network", and it connects to the peer's host
/// device at once; the host device makes the device of the other side when it accepts the connection. Either side may
/// then bind. Binding a buffer asks the peer to stream its buffer of that path into the local one; binding a value
/// pairs it with a value of the peer, and changes then go both ways. Only rows and values of plain data cross: a format
/// whose elements hold addresses is refused, on both sides.
///
/// Messages wait in a queue, and move only when the application pumps vyr::HostDevice::instance(); nothing runs on a
/// thread of its own and nothing locks, so binding, changing bound things and pumping take turns on one thread. The
/// protocol has no login and no encryption: use it on a trusted network.
///
/// The host device holds the device while it is connected. A device whose peer has gone, or broke the protocol, is
/// disconnected: its bindings end, and its buffers and values stay as they were.
class VYR_EXPORT Device : public vyr::Device {
public:
    enum MessageType : std::uint32_t {
        BIND_VALUE = 0x600,
        VALUE_UPDATE = 0x700,
        BIND_BUFFER = 0x800,
        BUFFER_UPDATE = 0x900,
    };

    /// Pairs the local object of a path with the remote one, once the local object exists. It is a child of its
    /// device until then.
    class VYR_EXPORT Binding : public vyr::Object {
    public:
        /// Named local + ":" + remote.
        Binding(Device* device, const vyr::VyrString& local, const vyr::VyrString& remote);

        /// Looks the local path up from the binding's scope; once it finds a value or a buffer, it binds that and takes
        /// itself off the device.
        void rebind() override;

    protected:
        ~Binding() override = default;

    private:
        Device* m_device;
        vyr::VyrString m_local;
        vyr::VyrString m_remote;
    };

    /// Connects to the peer and registers with the host device. A connection that fails throws NetError("Could not set
    /// up socket with server ...").
    Device(const vyr::VyrString& address, std::uint16_t port);

    /// The loader of a "Device" element of the type "Network", which needs "name", "address" and "port" and may hold
    /// "Binding" elements with "local" and "remote". The device argument is not used.
    [[nodiscard]] static Device* load(vyr::TiXmlElement* element, Device* device);

    /// Pairs the value with the peer's value at its bind path: the peer sends its content first, and from then on each
    /// side sends its changes. Refused, as an Error, for a value without a path or of a type that cannot cross.
    void bindValue(vyr::AbstractValue* value);

    /// Asks the peer to stream its buffer at the path into this one, in the format of this one's CPU copy. Refused, as
    /// an Error, for a format that cannot cross, and for a Buffer that this side has bound on the connection already.
    void bindBuffer(vyrData::Buffer* buffer, const vyr::VyrString& remotePath);

    /// Queues a message whose header is already in network byte order. The payload is not copied: it must stay as it is
    /// until the completion has been called, after its last byte was sent.
    void sendMessage(Header header, unsigned char* payload, const vyr::Callback& completion);

    /// Null once the device is disconnected.
    [[nodiscard]] TCPSocket* getSocket() const { return m_socket; }

    /// Whether it is connected and has heard the peer's byte order.
    [[nodiscard]] bool isReady() const;

    [[nodiscard]] std::size_t getNumBuffers() const { return m_buffers.size(); }
    [[nodiscard]] std::size_t getNumValues() const { return m_values.size(); }
    [[nodiscard]] std::size_t getNumQueuedMessages() const { return m_queue.size(); }

    /// Resolves no path: the peer's objects are not in this tree.
    [[nodiscard]] vyr::Object* getResourceImpl(const vyr::Path& path, vyr::Model* model) override;

    /// Rebinds the bindings that wait, and the buffers.
    void rebind() override;

    // Not supported: copies on a remote device are made by binding alone. Each ends the process.
    using vyr::Device::createBuffer;
    [[nodiscard]] vyrData::DeviceBuffer* createBuffer(const vyrData::AbstractType* type,
                                                      const vyrData::AbstractFormat* format,
                                                      const vyr::AbstractValue* defaultValue) override;

    // Copy rows into and out of a buffer of this device, behind the header of its storage. They return null.
    vyr::SyncTag* sendData(const void* source, vyrData::DeviceBuffer* target, std::size_t offset, std::size_t count,
                           bool blocking) override;
    vyr::SyncTag* receiveData(void* target, vyrData::DeviceBuffer* source, std::size_t offset, std::size_t count,
                              bool blocking) override;

protected:
    ~Device() override;

private:
    friend vyr::HostDevice;
    friend Buffer;
    friend AbstractValue;

    struct OutgoingMessage {
        std::array<unsigned char, sizeof(Header)> header;
        const unsigned char* payload;
        std::uint32_t size;
        vyr::Callback completion;
        vyr::VectorPOD<unsigned char> ownPayload; ///< Of a bind message, which the queue keeps.
        Buffer* filler = nullptr;                 ///< Of a buffer update, which it fills just before it goes.
        std::uint32_t sent = 0;                   ///< Bytes of the header and the payload.
    };

    /// Queues the copy's update, which it fills when the first byte is about to go.
    void queueBufferUpdate(Buffer* proxy, std::uint32_t bytes);

    /// Whether an update of the copy waits in the queue to be filled.
    [[nodiscard]] bool isToBeFilled(const Buffer* proxy) const;

    /// Of an accepted connection.
    explicit Device(TCPSocket* socket);

    /// Moves what the socket gives and takes now, and handles the messages that are complete. Throws NetError when the
    /// connection fails, and std::runtime_error when the peer breaks the protocol.
    void transferMessages();

    /// Each is one step; false when it moved nothing.
    bool receiveMessages();
    bool sendMessages();
    void handleMessage(Header header, unsigned char* payload);

    void handleBindValue(const unsigned char* payload, std::uint32_t size);
    void handleValueUpdate(const unsigned char* payload, std::uint32_t size);
    void handleBindBuffer(const unsigned char* payload, std::uint32_t size);
    void handleBufferUpdate(const unsigned char* payload, std::uint32_t size);

    /// Sends our byte order, and makes the socket non-blocking. The host device calls it when it registers the device.
    void startExchange();

    /// Ends every binding, drops the queue and closes the socket. The host device calls it when it unregisters the
    /// device.
    void disconnect();

    void bindValue(vyr::AbstractValue* value, const vyr::VyrString& remotePath);

    /// The Buffer's copy on this device, if it has one.
    [[nodiscard]] Buffer* copyOf(vyrData::Buffer* buffer);

    /// Makes the copy that takes the peer's rows for the binding `id` of this side into the Buffer, if there is one,
    /// and puts it at its id in the table.
    void receiveInto(vyrData::Buffer* buffer, std::size_t id, const vyrData::AbstractFormat* format,
                     const vyr::VyrString& remotePath);
    void queueBindMessage(MessageType type, vyr::VectorPOD<unsigned char>&& payload);

    /// Whether rows or values of the format may go to a peer: plain data, without addresses.
    [[nodiscard]] static bool mayCross(const vyrData::AbstractFormat* format);

    /// Whether elements of the format can be given the peer's byte order.
    [[nodiscard]] bool canSwap(const vyrData::AbstractFormat* format) const;

    /// Reports why not, as an Error.
    [[nodiscard]] bool requireCrossing(const vyrData::AbstractFormat* format, const vyr::VyrString& what) const;

    vyr::VectorPOD<unsigned char> m_receiveBuffer;
    std::int64_t m_received = -1; ///< Bytes of the payload; -1 while a header is awaited.
    std::array<unsigned char, sizeof(Header)> m_headerBytes{};
    std::uint32_t m_headerReceived = 0;
    Header m_header{};
    bool m_knowsByteOrder = false;
    vyr::ref_ptr<TCPSocket> m_socket;
    vyr::Vector<vyr::ref_ptr<Buffer>> m_buffers;
    vyr::Vector<vyr::ref_ptr<AbstractValue>> m_values;
    vyr::Vector<OutgoingMessage> m_queue;
};

} // namespace vyrNet
