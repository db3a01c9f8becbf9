#include <vyrIO/ResourceManager.h>

#include <vyr/Logger.h>
#include <vyrIO/Environment.h>
#include <vyrIO/FileSystem.h>

namespace vyrIO {

using vyr::VyrString;

VyrString findResource(const VyrString& resource, const VyrString& extension,
                       const std::function<VyrString(const VyrString&)>& search) {
    if (resource.find('/') != VyrString::npos) {
        VYR_WARNING() << "Wrong separator '/' should be '.'";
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
