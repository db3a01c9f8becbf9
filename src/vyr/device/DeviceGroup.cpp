/*
 * Gathers devices under one device and finds them by type. The group holds no data itself, so
 * creating a buffer on it or transferring through it aborts; callers have to pick a member device
 * first.
 */
#include <vyr/device/DeviceGroup.h>

#include <vyr/Fatal.h>

namespace vyr {

DeviceGroup::DeviceGroup(const Name& name, Device* primary)
    : Device(name, GROUP, "Group", UNKNOWN_ORDER), m_primaryDevice(primary) {
    // Without a primary device the group starts out empty.
    if (primary)
        m_devices.insert(primary->getType(), primary);
}

// This only looks the type up and creates nothing. The result is null for a type that has no
// entry, so callers must check it.
Device* DeviceGroup::getOrCreateDevice(Type type) {
    const auto entry = m_devices.find(type);
    return entry != m_devices.end() ? entry->value.get() : nullptr;
}

vyrData::DeviceBuffer* DeviceGroup::createBuffer(const vyrData::AbstractType* /*type*/,
                                                 const vyrData::AbstractFormat* /*format*/,
                                                 const AbstractValue* /*defaultValue*/) {
    VYR_ABORT("DeviceGroup");
}

SyncTag* DeviceGroup::sendData(const void* /*source*/, vyrData::DeviceBuffer* /*target*/, std::size_t /*offset*/,
                               std::size_t /*count*/, bool /*blocking*/) {
    VYR_ABORT("DeviceGroup");
}

SyncTag* DeviceGroup::receiveData(void* /*target*/, vyrData::DeviceBuffer* /*source*/, std::size_t /*offset*/,
                                  std::size_t /*count*/, bool /*blocking*/) {
    VYR_ABORT("DeviceGroup");
}

} // namespace vyr
