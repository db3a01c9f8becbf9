/*
 * Holds the search paths for files, plugins and components in one shared object. The constructor
 * sets the lists from environment variables, then appends the folders named by the registry, which
 * getRegisterValue looks up for the running version.
 */
#include <vyrIO/Environment.h>

#include <vyr/Logger.h>
#include <vyr/Version.h>

#include "vyr/InstanceSlot.h"
#include "vyrIO/Registry.h"

namespace vyrIO {

using vyr::VyrString;

namespace {

constexpr int ORDER = 10000;

// Initialised at compile time, so instance() can be called even from the initialisers of other
// static objects.
constinit vyr::InstanceSlot<Environment> s_instance;

bool readFolder(const char* name, VyrString& folder) {
    if (!getRegisterValue(name, folder))
        return false;
    VYR_DEBUG() << "Registry entry for '" << name << "': " << folder;
    return true;
}

} // namespace

Environment* Environment::instance() {
    return s_instance.get([] { return new Environment; });
}

Environment::Environment() : Singleton(ORDER) {
    m_lists[FILE].setFromEnvironmentVariable("VYR_FILE_PATH", false);
    m_lists[PLUGIN].setFromEnvironmentVariable("VYR_PLUGIN_PATH", false);
    m_lists[COMPONENT_DEV].setFromEnvironmentVariable("VYR_COMPONENT_DEV_PATH", false);
    if (!setupFromRegistry())
        VYR_INFO() << "Error: Registry entry not found, is Vyr properly installed?";
}

Environment::~Environment() {
    s_instance.forget(this);
}

VyrString Environment::findComponent(const VyrString& fileName) const {
    const VyrString path = m_lists[PLUGIN].find(fileName);
    // Tries the name as given first, then below the components folder. The result is empty if both
    // fail.
    return path.empty() ? m_lists[PLUGIN].find("Components/vyr/" + fileName) : path;
}

bool Environment::setupFromRegistry() {
    VyrString runtime;
    VyrString root;
    // Both entries are read before a list is touched, so a missing one leaves the lists as the
    // environment variables set them.
    if (!readFolder("runtime", runtime) || !readFolder("root", root))
        return false;

    m_lists[PLUGIN].pushbackPath(runtime + "/plugins");
    m_lists[FILE].pushbackPath(runtime + "/plugins");
    // The empty subfolder adds the root folder itself.
    for (const char* subfolder : {"", "/data/", "/data/luaDemos", "/data/sceneDemos", "/data/cfg"})
        m_lists[FILE].pushbackPath(root + subfolder);
    return true;
}

void Environment::shutdown() {
    s_instance.forget(this);
}

std::string Environment::getClassName() const {
    return classNameOf(__PRETTY_FUNCTION__);
}

bool getRegisterValue(const char* name, VyrString& result) {
    const VyrString version = VyrString::format("%d.%d.%d.%d", vyrGetGenerationVersion(), vyrGetMajorVersion(),
                                                vyrGetMinorVersion(), vyrGetPatchVersion());
    const Registry registry;
    // The second prefix is where 64-bit Windows keeps the entries of 32-bit programs. Both end in
    // a blank, and the version completes the key's name.
    for (const char* prefix : {R"(SOFTWARE\Tevlani\Vyr )", R"(SOFTWARE\Wow6432Node\Tevlani\Vyr )"}) {
        const VyrString key = prefix + version;
        if (!registry.hasKey(key))
            continue;
        // A key that lacks the entry does not end the search, and result stays untouched unless a
        // text is found.
        if (const auto text = registry.readText(key, name)) {
            result = *text;
            return true;
        }
        VYR_DEBUG() << "Unable to locate " << version << "\\" << name;
    }
    return false;
}

} // namespace vyrIO
