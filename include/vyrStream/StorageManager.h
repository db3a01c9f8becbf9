#pragma once

#include <vyr/HashTable.h>
#include <vyr/Singleton.h>
#include <vyr/Vector.h>
#include <vyrStream/StorageAgent.h>

#include <string>

namespace vyrStream {

/// Where a reader finds the agent for a class name. Writers do not ask it.
///
/// It owns nothing that it lists, and does not lock: register the agents before any thread reads an archive.
class VYR_EXPORT StorageManager : public vyr::Singleton {
public:
    /// The base of whatever a client wants listed beside the agents.
    class ProxyBase {
    public:
        virtual ~ProxyBase() = default;
    };

    static StorageManager* instance();

    StorageManager(const StorageManager&) = default;
    StorageManager& operator=(const StorageManager&) = default;
    ~StorageManager() override;

    /// Replaces the agent that the name had.
    void add(const std::string& className, StorageAgent* agent) { m_agents.insert(className, agent); }
    void add(ProxyBase* proxy) { m_proxies.push_back(proxy); }

    /// Null unless exactly this name is registered.
    [[nodiscard]] StorageAgent* find(const std::string& className) const;

    /// Erases the entry of the agent's class name, even if that holds another agent.
    void remove(StorageAgent* agent) { m_agents.erase(agent->getClassName()); }

    /// Forgets all agents and proxies.
    void cleanup();

    void shutdown() override;
    [[nodiscard]] std::string getClassName() const override;

private:
    StorageManager();

    vyr::HashTable<std::string, StorageAgent*> m_agents;
    vyr::Vector<ProxyBase*> m_proxies;
};

} // namespace vyrStream
