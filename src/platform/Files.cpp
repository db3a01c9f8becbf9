#include "platform/Files.h"

#include <vyr/Immortal.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyr::platform {

namespace {

std::string locateLibraryFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&locateLibraryFolder), &info))
        return {};
    return std::filesystem::path(realPath(info.dli_fname).value_or("")).parent_path();
}

// The loader may know the library by a relative path, which is good only until the program changes its folder.
[[maybe_unused]] const std::string& s_folderAtLoad = libraryFolder();

} // namespace

std::optional<FileStatus> fileStatus(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return FileStatus{.modificationTime = status.st_mtime,
                      .size = static_cast<std::uint64_t>(status.st_size),
                      .isFolder = S_ISDIR(status.st_mode),
                      .ownerMayRead = (status.st_mode & S_IRUSR) != 0,
                      .ownerMayWrite = (status.st_mode & S_IWUSR) != 0};
}

bool isLink(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

std::optional<std::string> realPath(const std::string& path) {
    std::error_code error;
    const std::string real = std::filesystem::canonical(path, error);
    return error ? std::nullopt : std::optional(real);
}

bool mayRead(const std::string& path) {
    return faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0;
}

bool mayWrite(const std::string& path) {
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool makeFolder(const std::string& path) {
    return mkdir(path.c_str(), S_IRWXU | S_IRWXG | S_IRWXO) == 0;
}

std::string currentFolder() {
    std::error_code error;
    return std::filesystem::current_path(error);
}

std::optional<std::vector<std::string>> listFolder(const std::string& folder, const std::string& pattern) {
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(opendir(folder.c_str()), &closedir);
    if (!directory)
        return std::nullopt;

    std::vector<std::string> names;
    while (const dirent* entry = readdir(directory.get())) {
        if (fnmatch(pattern.c_str(), entry->d_name, 0) == 0)
            names.emplace_back(entry->d_name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

const std::string& libraryFolder() {
    static Immortal<std::string> s_folder(locateLibraryFolder());
    return *s_folder;
}

} // namespace vyr::platform
