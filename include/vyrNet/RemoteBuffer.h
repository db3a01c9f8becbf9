#pragma once

#include <vyr/ByteAllocator.h>
#include <vyrData/DeviceBuffer.h>

#include <cstdint>
#include <optional>

namespace vyrNet {

class Device;

/// The copy of a Buffer on a remote device. The Buffer owns it like any copy, and the remote device holds it too until
/// it is disconnected.
///
/// The side that binds a buffer gets a read-only copy, through which the peer's rows arrive. The side that was asked
/// gets one that streams: each change of its Buffer's size or rows is sent to the peer, in the binder's format and byte
/// order. Its storage is the message itself, a header of 12 bytes in front of the rows, which is sent in place and
/// takes the rows just before its first byte goes. At most one update is on its way at a time, so changes made until
/// then go with it, and those made later cost one more, which carries the Buffer's state of then.
///
/// A Buffer has one copy on each device, so a Buffer that both sides bind on one connection has one copy that does
/// both: it streams, and takes the peer's rows too. Rows that it takes are not sent back.
class VYR_EXPORT Buffer : public vyrData::DeviceBuffer {
public:
    static constexpr std::size_t HEADER_SIZE = 12;

    [[nodiscard]] std::size_t getId() const { return m_id; }

    /// The peer's path for a read-only copy, the local Buffer's for one that streams.
    [[nodiscard]] const vyr::VyrString& getBufferPath() const { return m_path; }

    [[nodiscard]] bool isReadOnly() const { return m_readOnly; }

    /// Makes it one that only receives.
    void setReadOnly();

    /// Moves to the Buffer that the path now leads to, while rebinding is on.
    void rebind() override;

    /// Not supported: ends the process.
    [[noreturn]] void read(const void* source, std::size_t count, const vyrData::AbstractFormat* sourceFormat) override;

protected:
    ~Buffer() override;

    /// Allocates without keeping the rows: the next update writes them all.
    void reallocate(std::size_t capacity, bool keep) override;

    /// Not supported: ends the process.
    [[noreturn]] void swapImplementation(vyrData::DeviceBuffer* other) override;

    /// Hooks a streaming copy to the Buffer's updates, and sends the first at once.
    void setAbstractBuffer(vyrData::Buffer* buffer) override;

private:
    friend Device;

    Buffer(const vyrData::AbstractType* type, const vyrData::AbstractFormat* format, const vyr::VyrString& path,
           vyr::Device* device, std::size_t id);

    /// Fills rows with the format's default value, in the peer's byte order.
    static void initializeElements(vyrData::DeviceBuffer* buffer, const vyr::IndexRangeT<std::size_t>& range);

    [[nodiscard]] unsigned char* rows() const { return m_storage + HEADER_SIZE; }

    /// The bytes of an update of that many rows; none when they are more than a message holds.
    [[nodiscard]] std::optional<std::uint32_t> payloadBytes(std::size_t count) const;
    [[nodiscard]] vyr::VyrString describeOversize(std::size_t count) const;

    void sendBufferUpdate();

    /// Brings the storage up to the Buffer's state just before the update's first byte goes, and gives the bytes to
    /// send. None when they are more than a message holds: then the update is not sent.
    [[nodiscard]] std::optional<std::uint32_t> fillUpdate();

    /// Lets the peer's rows for the binding `id` of this side, of the peer's Buffer at the path, arrive through it, in
    /// the format.
    void receiveAs(std::size_t id, const vyrData::AbstractFormat* format, const vyr::VyrString& path);

    /// Whether the peer's rows for the binding `id` of this side arrive through it.
    [[nodiscard]] bool receivesAs(std::size_t id) const { return m_receivedFormat && m_receivedId == id; }

    void updateCallback(vyrData::Buffer* buffer);
    void transferCompleted();
    void writeHeader();

    /// Leaves its Buffer, and sends nothing more.
    void detach();

    std::size_t m_id;
    unsigned char* m_storage = nullptr;
    std::size_t m_storageBytes = 0;
    vyr::ByteAllocator m_allocator;
    const vyr::Callback1<vyrData::Buffer*> m_updateCallback = [this](vyrData::Buffer* buffer) {
        updateCallback(buffer);
    };
    Device* m_remoteDevice;
    bool m_inFlight = false;
    bool m_pending = false;  ///< A change came while the update was on its way.
    bool m_followUp = false; ///< One that the update does not carry.
    bool m_isFilling = false;
    bool m_readOnly = false;
    bool m_detached = false;
    bool m_receiving = false; ///< While it takes the peer's rows, which are not sent back.
    std::size_t m_receivedId = 0;
    const vyrData::AbstractFormat* m_receivedFormat = nullptr; ///< Of the peer's rows; none when it only streams.
    vyr::VyrString m_receivedPath;
    vyr::VyrString m_path;
};

} // namespace vyrNet
