#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Paths here are native: only "/" separates.
namespace vyr::platform {

struct FileStatus {
    std::int64_t modificationTime; ///< In seconds.
    std::uint64_t size;
    bool isFolder;
    bool ownerMayRead;
    bool ownerMayWrite;
};

/// Of the file that the path leads to, through any links. Nothing when there is none.
std::optional<FileStatus> fileStatus(const std::string& path);

/// Also true for a link that leads nowhere.
bool isLink(const std::string& path);

/// Absolute, and with every link followed. Nothing when the path leads nowhere.
std::optional<std::string> realPath(const std::string& path);

// Whether this process has the right to.
bool mayRead(const std::string& path);
bool mayWrite(const std::string& path);

bool makeFolder(const std::string& path);

/// Empty when it has been removed.
std::string currentFolder();

/// The names in the folder that match a shell pattern, sorted. Nothing when the folder cannot be read.
std::optional<std::vector<std::string>> listFolder(const std::string& folder, const std::string& pattern);

/// The absolute folder that libvyrCore.so was loaded from.
const std::string& libraryFolder();

} // namespace vyr::platform
