#pragma once

#include <vyr/device/Device.h>

namespace vyr {

/// Stands for several devices, one of each type, of which one is the primary. It keeps them alive.
class VYR_EXPORT DeviceGroup : public Device {
public:
    DeviceGroup(const Name& name, Device* primary);

    /// The device of its type stays what it was.
    void setPrimaryDevice(Device* device) { m_primaryDevice = device; }
    [[nodiscard]] Device* getPrimaryDevice() const { return m_primaryDevice; }

    /// Null for a type that the group does not have, since it knows of none that it could create.
    [[nodiscard]] Device* getOrCreateDevice(Type type);

    // Not supported: a group holds no data of its own. Each ends the process.
    using Device::createBuffer;
    [[nodiscard]] vyrData::DeviceBuffer* createBuffer(const vyrData::AbstractType* type,
                                                      const vyrData::AbstractFormat* format,
                                                      const AbstractValue* defaultValue) override;
    SyncTag* sendData(const void* source, vyrData::DeviceBuffer* target, std::size_t offset, std::size_t count,
                      bool blocking) override;
    SyncTag* receiveData(void* target, vyrData::DeviceBuffer* source, std::size_t offset, std::size_t count,
                         bool blocking) override;

protected:
    ~DeviceGroup() override = default;

private:
    ref_ptr<Device> m_primaryDevice;
    HashTable<Type, ref_ptr<Device>> m_devices;
};

} // namespace vyr
