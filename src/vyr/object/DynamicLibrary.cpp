/*
 * Wraps the handle of an opened shared library: loadLibrary() locates and opens it,
 * getProcAddress() looks up symbols, and the destructor closes it. Addresses taken from it must
 * not be used after that.
 */
#include <vyr/object/DynamicLibrary.h>

#include <vyr/Logger.h>
#include <vyrIO/FileSystem.h>

#include "platform/Libraries.h"

namespace vyr {

using vyrIO::FileSystem;

DynamicLibrary* DynamicLibrary::loadLibrary(const VyrString& name, const vyrIO::FilePathContainer& paths,
                                            const VyrString& folder) {
    VyrString file = paths.find(name);
    if (file.empty())
        file = paths.find(FileSystem::getPath(name) + '/' + folder + '/' + FileSystem::getFileWithExtension(name));

    // A name found in neither place is passed on as it is, which leaves the search to the system's
    // loader.
    if (void* handle = getLibraryHandle(file.empty() ? name : file))
        return new DynamicLibrary(name, handle);

    const std::string reason = platform::lastLibraryError();
    VYR_WARNING() << "[DynamicLibrary::loadLibrary()] Error " << reason;
    return nullptr;
}

DynamicLibrary::~DynamicLibrary() {
    if (m_handle)
        platform::closeLibrary(m_handle);
}

void* DynamicLibrary::getProcAddress(const VyrString& symbol) const {
    return m_handle ? platform::findSymbol(m_handle, symbol) : nullptr;
}

void* DynamicLibrary::getLibraryHandle(const VyrString& name) {
    return platform::openLibrary(FileSystem::convertToNativeFilePath(name));
}

} // namespace vyr
