#pragma once

#include <vyr/Vector.h>
#include <vyr/value/AbstractValue.h>

#include <cstdint>

namespace vyrNet {

class Device;

/// One side of a value paired with a peer's: it follows a local value, and sends each of its changes to the peer.
///
/// Made and held by the remote device when either side binds, until it is disconnected. It holds its local value in
/// the type's default format, and sends one element of that, in this process's byte order, behind the binding's id;
/// the receiver swaps it. At most one update of it is on its way at a time: changes made meanwhile cost one more, which
/// carries the latest content. A received update is set on the local value, and is not sent back.
class VYR_EXPORT AbstractValue : public vyr::AbstractValue {
public:
    [[nodiscard]] std::uint32_t getId() const { return m_id; }

    /// The path of the value on the side that bound it.
    [[nodiscard]] const vyr::VyrString& getRemotePath() const { return m_path; }

    /// The local value. Null once the pairing has ended.
    [[nodiscard]] vyr::AbstractValue* getLocalValue() const { return getBinding(); }

    /// Only while rebinding is on.
    void rebind() override;

protected:
    ~AbstractValue() override;

private:
    friend Device;

    /// Sends nothing yet.
    AbstractValue(vyr::AbstractValue* source, const vyr::VyrString& path, Device* device, std::uint32_t id);

    void sendUpdate();
    void updateCallback();
    void transferCompleted();

    /// Sets the local value from an update's content, which has the size of an element.
    void receive(const unsigned char* content);

    /// Leaves the local value, and sends nothing more.
    void detach();

    std::uint32_t m_id;
    vyr::VectorPOD<unsigned char> m_message; ///< The id, then the content.
    vyr::ref_ptr<vyr::AbstractValue> m_received;
    const UpdateCallback m_updateCallback = [this](vyr::AbstractValue* /*value*/) { updateCallback(); };
    Device* m_device;
    vyr::VyrString m_path;
    bool m_inFlight = false;
    bool m_pending = false;
    bool m_receiving = false;
};

} // namespace vyrNet
