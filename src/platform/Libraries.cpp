#include "platform/Libraries.h"

#include <dlfcn.h>

namespace vyr::platform {

void* openLibrary(const std::string& path) {
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void closeLibrary(void* library) {
    dlclose(library);
}

void* findSymbol(void* library, const std::string& name) {
    return dlsym(library, name.c_str());
}

std::string lastLibraryError() {
    const char* text = dlerror();
    return text ? text : "";
}

} // namespace vyr::platform
