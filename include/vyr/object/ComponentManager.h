#pragma once

#include <vyr/Mutex.h>
#include <vyr/Singleton.h>
#include <vyr/object/ComponentPlugin.h>

namespace vyr {

/// Creates components by their dotted paths, for one thread at a time. See Component::load().
class VYR_EXPORT ComponentManager : public Singleton {
public:
    static ComponentManager* instance();

    ComponentManager(const ComponentManager&) = default;
    ~ComponentManager() override;

    /// For "a.b" it takes the first of these that there is:
    ///
    /// - the plug-in that is registered for that path, whatever the implementation name;
    /// - the one that the library "a/b.dll" in the plug-in search list registers. It stays loaded;
    /// - the first "Component" element of the description "a/b.vyrComponent", or the first with that "implementation".
    ///
    /// Null when that is no component. A description that is missing is an Error; one that depends on itself throws.
    [[nodiscard]] Component* create(const Path& path, const Name& implementationName, Device* device);

    [[nodiscard]] std::string getClassName() const override;

private:
    friend AbstractComponentPlugin;
    friend Component;

    enum class IfMissing { REPORT, KEEP_QUIET };

    ComponentManager() = default;

    void shutdown() override;

    void registerPlugin(AbstractComponentPlugin* plugin);
    void unregisterPlugin(AbstractComponentPlugin* plugin);

    [[nodiscard]] Component* create(const Path& path, const Name& implementationName, Device* device,
                                    IfMissing ifMissing);
    [[nodiscard]] AbstractComponentPlugin* findPlugin(const VyrString& path);
    [[nodiscard]] static VyrString getFileSystemPath(const VyrString& resource, const VyrString& extension);
    [[nodiscard]] static VyrString getPluginFileSystemPath(const VyrString& resource);

    HashTable<VyrString, AbstractComponentPlugin*> m_plugins;
    ReentrantMutex m_mutex{LockType::PLATFORM};
};

} // namespace vyr
