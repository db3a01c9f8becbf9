#include <vyr/device/DeviceGroup.h>

namespace vyr {

DeviceGroup::DeviceGroup(const Name& name, Device* primary)
    : Device(name, GROUP, "Group", UNKNOWN_ORDER), m_primaryDevice(primary) {
    if (primary)
        m_devices.insert(primary->getType(), primary);
}

Device* DeviceGroup::getOrCreateDevice(Type type) {
    const auto entry = m_devices.find(type);
    return entry != m_devices.end() ? entry->value.get() : nullptr;
}

} // namespace vyr
