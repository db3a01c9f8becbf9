#include <vyr/StaticData.h>

#include "vyr/InstanceSlot.h"

#include <algorithm>

namespace vyr {

namespace {

constexpr int ORDER = 10001;

constinit InstanceSlot<StaticDataAllocator> s_instance;

} // namespace

StaticDataAllocator* StaticDataAllocator::instance() {
    return s_instance.get([] { return new StaticDataAllocator; });
}

StaticDataAllocator::StaticDataAllocator() : Singleton(ORDER) {}

// The instance is forgotten here and not by shutdown(), as the owners call it while they are released.
StaticDataAllocator::~StaticDataAllocator() {
    StaticDataAllocator::shutdown();
    s_instance.forget(this);
}

void StaticDataAllocator::unregister(AbstractStaticData* owner) {
    if (const auto entry = std::find(m_owners.begin(), m_owners.end(), owner); entry != m_owners.end())
        *entry = nullptr;
}

void StaticDataAllocator::shutdown() {
    // By index, since the destructor of one object may bring another to life.
    for (std::size_t i = 0; i < m_owners.size(); ++i) {
        if (m_owners[i])
            m_owners[i]->release();
    }
    m_owners.clear(Container::ADAPTIVE_SHRINK);
}

std::string StaticDataAllocator::getClassName() const {
    return classNameOf(__PRETTY_FUNCTION__);
}

} // namespace vyr
