/*
 * Finds agents by class name through the StorageManager, and cuts "::suffix" out of a qualified
 * name.
 */
#include <vyrStream/StorageAgent.h>

#include <vyrStream/StorageManager.h>

namespace vyrStream {

StorageAgent* StorageAgent::lookup(const std::string& className) {
    return StorageManager::instance()->find(className);
}

std::string StorageAgent::stripClassName(const char* suffix, const char* fullName) {
    std::string name = fullName;
    const std::string unwanted = std::string("::") + suffix;
    // An empty suffix would match the first bare "::" of the name.
    if (const std::size_t position = name.find(unwanted); *suffix && position != std::string::npos)
        name.erase(position, unwanted.size());
    return name;
}

} // namespace vyrStream
