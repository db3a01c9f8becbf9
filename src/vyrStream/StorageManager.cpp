/*
 * Keeps the agents by class name in a single shared instance. Both shutdown() and the destructor
 * tell the slot to forget that instance, so forget() can run twice for the same one.
 */
#include <vyrStream/StorageManager.h>

#include "vyr/InstanceSlot.h"

#include <limits>

namespace vyrStream {

namespace {

constexpr int FIRST_TO_GO = std::numeric_limits<int>::max();

constinit vyr::InstanceSlot<StorageManager> s_instance;

} // namespace

StorageManager* StorageManager::instance() {
    return s_instance.get([] { return new StorageManager; });
}

StorageManager::StorageManager() : Singleton(FIRST_TO_GO) {}

StorageManager::~StorageManager() {
    s_instance.forget(this);
}

// Null means that no agent goes by this name, so callers have to check.
StorageAgent* StorageManager::find(const std::string& className) const {
    const auto found = m_agents.find(className);
    return found != m_agents.end() ? found->value : nullptr;
}

void StorageManager::cleanup() {
    m_agents.clear();
    m_proxies = {};
}

void StorageManager::shutdown() {
    cleanup();
    s_instance.forget(this);
}

std::string StorageManager::getClassName() const {
    return classNameOf(__PRETTY_FUNCTION__);
}

} // namespace vyrStream
