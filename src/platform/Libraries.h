#pragma once

#include <string>

namespace vyr::platform {

/// Loads a shared library and resolves all its symbols. Null on failure.
void* openLibrary(const std::string& path);
void closeLibrary(void* library);

/// Null when the library does not export it.
void* findSymbol(void* library, const std::string& name);

/// Why the last of these calls on this thread failed. Empty when it did not, or when that has been asked already.
std::string lastLibraryError();

} // namespace vyr::platform
