#include <vyrIO/ResourceManager.h>

#include <vyr/Logger.h>
#include <vyrIO/Environment.h>
#include <vyrIO/FileSystem.h>

namespace vyrIO {

using vyr::VyrString;

VyrString findResource(const VyrString& resource, const VyrString& extension,
                       const std::function<VyrString(const VyrString&)>& search) {
    // A separator or a leading point would let a description reach beyond the search folders: ".etc.a" is "/etc/a".
    // Other points make empty folder names, which stay inside: "a..b" is "a//b".
    if (const std::size_t separator = resource.find_first_of("/\\"); separator != VyrString::npos) {
        VYR_WARNING() << "Wrong separator '" << resource[separator] << "' should be '.'";
        return {};
    }
    if (resource.starts_with('.')) {
        VYR_WARNING() << "Empty name in '" << resource << "'";
        return {};
    }
    VyrString path = search(resource.replace(".", FileSystem::PATH_SEPARATOR) + "." + extension);
    if (path.empty())
        VYR_DEBUG() << "Unable to find plugin for resource: '" << resource << "'";
    return path;
}

VyrString ResourceManager::getFileSystemPath(const VyrString& resource, const VyrString& extension) const {
    return findResource(resource, extension, [](const VyrString& fileName) {
        const Environment& environment = *Environment::instance();
        const VyrString path = environment.getFilePath(Environment::PLUGIN).find(fileName);
        return path.empty() ? environment.getFilePath(Environment::FILE).find(fileName) : path;
    });
}

VyrString ResourceManager::getPluginFileSystemPath(const VyrString& resource) const {
    return getFileSystemPath(resource, FileSystem::DLL_SUFFIX);
}

} // namespace vyrIO
