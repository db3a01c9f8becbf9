/*
 * Creates components by path, either through a plug-in registered under that path or from the
 * description file that the path leads to. Plug-ins enter the manager's table in their constructor
 * and leave it in their destructor. create() asks that table first, which may open a shared
 * library to fill it, and turns to the description when no plug-in answers.
 */
#include <vyr/object/ComponentManager.h>

#include <vyr/Logger.h>
#include <vyrIO/Environment.h>
#include <vyrIO/FileSystem.h>
#include <vyrIO/ResourceManager.h>

#include "platform/Libraries.h"
#include "vyr/InstanceSlot.h"
#include "vyr/object/Descriptions.h"

namespace vyr {

namespace {

constinit InstanceSlot<ComponentManager> s_instance;

// The scope's name joins file and implementation, so "a.vyrComponent:x" may be built while
// "a.vyrComponent:y" is, but not inside another build of itself.
Component* loadDescription(const VyrString& name, const Name& implementationName, Device* device) {
    const BuildScope build("Component",
                           implementationName.empty() ? name : VyrString(name + ':' + implementationName.c_str()));
    // Entities may come first, and the model of one is a component too.
    ref_ptr<Object> object = implementationName.empty()
                                 ? Object::load(name, device, "Component")
                                 : Object::load(name, device, "Component", "implementation", implementationName);
    // The type is tested before the reference is given up. An object that is not a Component stays
    // with the ref_ptr, which lets go of it on return, and the caller gets null.
    return dynamic_cast<Component*>(object.get()) ? static_cast<Component*>(object.release()) : nullptr;
}

} // namespace

AbstractComponentPlugin::AbstractComponentPlugin(const VyrString& path) : m_path(path) {
    ComponentManager::instance()->registerPlugin(this);
}

AbstractComponentPlugin::~AbstractComponentPlugin() {
    ComponentManager::instance()->unregisterPlugin(this);
}

ComponentManager* ComponentManager::instance() {
    return s_instance.get([] { return new ComponentManager; });
}

ComponentManager::~ComponentManager() {
    s_instance.forget(this);
}

void ComponentManager::shutdown() {
    s_instance.forget(this);
}

std::string ComponentManager::getClassName() const {
    return classNameOf(__PRETTY_FUNCTION__);
}

void ComponentManager::registerPlugin(AbstractComponentPlugin* plugin) {
    m_plugins.insert(plugin->getPath(), plugin);
}

void ComponentManager::unregisterPlugin(AbstractComponentPlugin* plugin) {
    m_plugins.erase(plugin->getPath());
}

Component* ComponentManager::create(const Path& path, const Name& implementationName, Device* device) {
    return create(path, implementationName, device, IfMissing::REPORT);
}

Component* ComponentManager::create(const Path& path, const Name& implementationName, Device* device,
                                    IfMissing ifMissing) {
    // Held until the component is built. A description with a source comes back here through
    // Component::loadBase, so the mutex must let its own thread in again.
    const std::lock_guard guard(m_mutex);
    // A plug-in goes before a description of the same path, and the implementation name has no
    // part in choosing it.
    if (AbstractComponentPlugin* plugin = findPlugin(path.str()))
        return plugin->create(device);

    const VyrString description = path.str() + ".vyrComponent";
    // Callers that walk up through scopes expect misses, so a quiet call ends here when
    // "a/b.vyrComponent" is not found for "a.b". With REPORT the load goes ahead even so.
    if (ifMissing == IfMissing::KEEP_QUIET && findDescription(fileNameOf(description)).empty())
        return nullptr;
    return loadDescription(description, implementationName, device);
}

AbstractComponentPlugin* ComponentManager::findPlugin(const VyrString& path) {
    if (!m_plugins.contains(path)) {
        const VyrString library = getPluginFileSystemPath(path);
        if (!library.empty() && !platform::openLibrary(library)) {
            const std::string reason = platform::lastLibraryError();
            VYR_DEBUG() << "Unable to load plugin: " << reason;
        }
    }
    // Opening the library runs its static constructors, and a plug-in object among them registers
    // itself, so the table is asked anew. The result is null when the library did not open or
    // registered nothing under this path.
    const auto entry = m_plugins.find(path);
    return entry != m_plugins.end() ? entry->value : nullptr;
}

VyrString ComponentManager::getFileSystemPath(const VyrString& resource, const VyrString& extension) {
    return vyrIO::findResource(resource, extension, [](const VyrString& fileName) {
        return vyrIO::Environment::instance()->getFilePath(vyrIO::Environment::PLUGIN).find(fileName);
    });
}

VyrString ComponentManager::getPluginFileSystemPath(const VyrString& resource) {
    return getFileSystemPath(resource, vyrIO::FileSystem::DLL_SUFFIX);
}

} // namespace vyr
