#include <vyrIO/FileSystem.h>

#include <vyr/ConfigStrings.h>
#include <vyr/Logger.h>

#include "platform/Files.h"

#include <algorithm>
#include <fstream>

namespace vyrIO {

using vyr::VyrString;
namespace platform = vyr::platform;

namespace {

VyrString withReplaced(VyrString text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

VyrString native(const VyrString& path) {
    return FileSystem::convertToNativeFilePath(path);
}

/// The root is the empty text here. Going up from a link leads to the parent of its target.
std::string parentOf(const std::string& folder) {
    const std::string real = platform::isLink(folder) ? platform::realPath(folder).value_or(folder) : folder;
    return real.substr(0, real.rfind('/'));
}

/// Takes a native path that begins at the root.
VyrString foldPoints(const std::string& path) {
    vyr::Vector<std::string> segments;
    vyrCFG::tokenizer(path, FileSystem::PATH_SEPARATOR, segments);

    VyrString folded;
    for (const std::string& segment : segments) {
        if (segment == "..")
            folded = parentOf(folded);
        else if (!segment.empty() && segment != ".")
            folded.append(FileSystem::PATH_SEPARATOR).append(segment);
    }
    return folded.empty() ? FileSystem::PATH_SEPARATOR : folded;
}

} // namespace

VyrString FileSystem::convertToNativeFilePath(const VyrString& path) {
    return convertWindowsFilePathToUnix(path);
}

VyrString FileSystem::convertWindowsFilePathToUnix(const VyrString& path) {
    return withReplaced(path, '\\', '/');
}

VyrString FileSystem::convertUnixFilePathToWindows(const VyrString& path) {
    const VyrString converted = withReplaced(path, '/', '\\');
    const bool beginsBeforeDrive = converted.size() >= 4 && converted[0] == '\\' && converted[2] == ':';
    return beginsBeforeDrive ? converted.substr(1) : converted;
}

VyrString FileSystem::convertToColladaFilePath(const VyrString& path) {
    const VyrString converted = convertWindowsFilePathToUnix(path);
    const bool hasDrive = path.find(":\\") != VyrString::npos;
    return hasDrive && !converted.starts_with('/') ? VyrString(UNIX_PATH_SEPARATOR + converted) : converted;
}

bool FileSystem::isAbsolute(const VyrString& path) {
    return path.starts_with('/') || path.starts_with('\\') || (path.size() >= 2 && path[1] == ':');
}

// Not by isAbsolute(): to this system a drive is just a folder with a colon in its name.
VyrString FileSystem::getAbsolutePath(const VyrString& path) {
    VyrString nativePath = native(path);
    if (nativePath.starts_with('/'))
        return foldPoints(nativePath);
    const std::string folder = platform::currentFolder();
    return folder.empty() ? nativePath : foldPoints(folder + PATH_SEPARATOR + nativePath);
}

VyrString FileSystem::getPath(const VyrString& path) {
    const VyrString nativePath = native(path);
    return nativePath.substr(0, nativePath.rfind('/') + 1);
}

VyrString FileSystem::getFileWithExtension(const VyrString& path) {
    return native(path).erase(0, path.find_last_of("/\\") + 1);
}

VyrString FileSystem::getFileWithoutExtension(const VyrString& path) {
    const VyrString file = getFileWithExtension(path);
    return file.substr(0, file.rfind('.'));
}

VyrString FileSystem::getFileExtension(const VyrString& path) {
    VyrString file = getFileWithExtension(path);
    const std::size_t point = file.rfind('.');
    return point == VyrString::npos ? std::string() : file.erase(0, point + 1);
}

bool FileSystem::exists(const VyrString& path) {
    return platform::fileStatus(native(path)).has_value();
}

bool FileSystem::isDir(const VyrString& path) {
    const auto status = platform::fileStatus(native(path));
    return status && status->isFolder;
}

bool FileSystem::isLink(const VyrString& path) {
    return platform::isLink(native(path));
}

bool FileSystem::readable(const VyrString& path) {
    const auto status = platform::fileStatus(native(path));
    return status && status->ownerMayRead && platform::mayRead(native(path));
}

bool FileSystem::writeable(const VyrString& path) {
    const auto status = platform::fileStatus(native(path));
    return status && status->ownerMayWrite && platform::mayWrite(native(path));
}

std::int64_t FileSystem::compareDate(const VyrString& a, const VyrString& b) {
    const auto statusA = platform::fileStatus(native(a));
    const auto statusB = platform::fileStatus(native(b));
    if (!statusA)
        return statusB ? 1 : 0;
    return statusB ? statusB->modificationTime - statusA->modificationTime : -1;
}

bool FileSystem::mkdir(const VyrString& path) {
    return platform::makeFolder(native(path));
}

bool FileSystem::scan(const VyrString& folder, const vyr::Callback1<const VyrString&>& callback, VyrString pattern) {
    VYR_DEBUG() << "Scanning '" << folder << "'";
    if (pattern.empty() || pattern == "*.*")
        pattern = "*";

    const std::string prefix = native(folder) + PATH_SEPARATOR;
    const auto names = platform::listFolder(prefix, pattern);
    if (!names) {
        VYR_WARNING() << "Error reading directory " << folder;
        return false;
    }
    for (const std::string& name : *names) {
        if (name != "." && name != ".." && name != ".svn")
            callback(prefix + name);
    }
    return true;
}

std::size_t FileSystem::getFilesInDirectory(vyr::Vector<VyrString>& result, const VyrString& folder,
                                            const VyrString& pattern) {
    // Copied, since either may be something that an earlier call left in the result.
    const VyrString scanned = folder.empty() ? "./" : folder;
    const VyrString wanted = pattern; // NOLINT(performance-unnecessary-copy-initialization)
    result.clear(vyr::Container::ADAPTIVE_SHRINK);
    const auto collect = [&](const VyrString& path) { result.push_back(path); };
    scan(scanned, collect, wanted);
    return result.size();
}

void readFile(VyrString& result, const VyrString& path) {
    std::ifstream file(native(path));
    result.clear();
    std::getline(file, result, '\0');
}

} // namespace vyrIO
