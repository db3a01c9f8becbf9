#pragma once

#include <vyr/Referenced.h>
#include <vyr/Vector.h>
#include <vyr/device/Device.h>

namespace vyrData {

class DeviceBuffer;

/// Hands one storage over between the devices of two kinds that can share it, such as the CPU and a graphics context.
///
/// The table of bridges holds each one that is registered for as long as the process runs.
class VYR_EXPORT ShareBridge : public vyr::Referenced {
public:
    /// Re-establishes sharing after one of the two replaced its storage.
    virtual void reinit(DeviceBuffer* first, DeviceBuffer* second) = 0;

    /// Makes the storage that `previous` used available to `next`.
    virtual void activate(DeviceBuffer* next, DeviceBuffer* previous) = 0;

protected:
    ~ShareBridge() override = default;
};

/// The copies of one Buffer that share their storage, of which one is active at a time.
///
/// Activating another member hands the storage over through the bridge of the two devices' types, where a channel
/// would copy. Each member holds a reference to its handle, which lives as long as they do; the handle does not hold
/// its members. Register bridges while the library loads or before any Buffer uses the two device types.
class VYR_EXPORT ShareHandle : public vyr::Referenced {
public:
    /// A group of the two, with no active member yet. The members keep it alive.
    static ShareHandle* create(DeviceBuffer* a, DeviceBuffer* b);

    /// The bridge serves both orders of the two types, and replaces one registered before.
    static void registerBridge(vyr::Device::Type a, vyr::Device::Type b, ShareBridge* bridge);

    [[nodiscard]] static bool hasBridge(const DeviceBuffer* a, const DeviceBuffer* b);

    ShareHandle() = default;
    ShareHandle(const ShareHandle&) = default;
    ShareHandle& operator=(const ShareHandle&) = default;

    /// Makes this the member's handle, in place of the one it had.
    void addBuffer(DeviceBuffer* buffer);

    /// The member leaves, and no member is active when it was the active one.
    void removeBuffer(DeviceBuffer* buffer);

    /// Hands the storage to the member. Without a bridge to the active member, there is nothing to hand over.
    void activate(DeviceBuffer* buffer);

    /// Has the bridges re-establish sharing between every two members, after one replaced its storage.
    void reinit();

    /// Null when none is.
    [[nodiscard]] DeviceBuffer* getActiveBuffer() const { return m_activeBuffer; }
    [[nodiscard]] const vyr::VectorPOD<DeviceBuffer*>& getBuffers() const { return m_buffers; }

protected:
    ~ShareHandle() override = default;

private:
    DeviceBuffer* m_activeBuffer = nullptr;
    vyr::VectorPOD<DeviceBuffer*> m_buffers;
};

} // namespace vyrData
