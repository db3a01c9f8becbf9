#pragma once

#include <vyr/Callback.h>
#include <vyr/Vector.h>
#include <vyr/VyrString.h>

#include <cstdint>

namespace vyrIO {

/// Path texts and the files behind them. Any thread may call these functions.
///
/// The native separator is "/". A backslash is taken for one wherever a path is passed in.
class VYR_EXPORT FileSystem {
public:
    using VyrString = vyr::VyrString;

    static constexpr const char* PATH_SEPARATOR = "/";
    static constexpr const char* UNIX_PATH_SEPARATOR = "/";
    static constexpr const char* WINDOWS_PATH_SEPARATOR = "\\";

    /// Parts the folders of a path list.
    static constexpr const char* PATH_DELIMITER = ";";

    /// The extension of plug-in libraries, on every platform.
    static constexpr const char* DLL_SUFFIX = "dll";

    FileSystem() = delete;

    [[nodiscard]] static VyrString convertToNativeFilePath(const VyrString& path);
    [[nodiscard]] static VyrString convertWindowsFilePathToUnix(const VyrString& path);

    /// Also drops the separator in front of a drive: "/C:/a" becomes "C:\a".
    [[nodiscard]] static VyrString convertUnixFilePathToWindows(const VyrString& path);

    /// The other way round: "C:\a" becomes "/C:/a".
    [[nodiscard]] static VyrString convertToColladaFilePath(const VyrString& path);

    /// Whether the text begins with a separator or with a drive, such as "C:".
    [[nodiscard]] static bool isAbsolute(const VyrString& path);

    /// The path from the root, with "." and ".." folded. The file need not exist. A relative path
    /// stays relative when the current folder has been removed.
    [[nodiscard]] static VyrString getAbsolutePath(const VyrString& path);

    // For "a/b.tar.gz" these give "a/", "b.tar.gz", "b.tar" and "gz".
    [[nodiscard]] static VyrString getPath(const VyrString& path);
    [[nodiscard]] static VyrString getFileWithExtension(const VyrString& path);
    [[nodiscard]] static VyrString getFileWithoutExtension(const VyrString& path);
    [[nodiscard]] static VyrString getFileExtension(const VyrString& path);

    [[nodiscard]] static bool exists(const VyrString& path);
    [[nodiscard]] static bool isDir(const VyrString& path);
    [[nodiscard]] static bool isLink(const VyrString& path);

    // Whether both the file's owner and this process have the right.
    [[nodiscard]] static bool readable(const VyrString& path);
    [[nodiscard]] static bool writeable(const VyrString& path);

    /// By how many seconds b is newer than a. When only one of them exists it counts as newer by 1.
    [[nodiscard]] static std::int64_t compareDate(const VyrString& a, const VyrString& b);

    /// Creates one folder. False when it exists already or its parent does not.
    static bool mkdir(const VyrString& path);

    /// Calls back with the path of every file and folder in `folder` that matches the shell pattern, but for ".svn".
    /// An empty pattern and "*.*" match every name. False, with a Warning, when the folder cannot be read.
    static bool scan(const VyrString& folder, const vyr::Callback1<const VyrString&>& callback, VyrString pattern = "");

    /// Replaces the result with what scan() finds, and returns how many that is. An empty folder is the current one.
    static std::size_t getFilesInDirectory(vyr::Vector<VyrString>& result, const VyrString& folder,
                                           const VyrString& pattern = "");
};

/// Reads a text file, up to its first zero byte. A file that cannot be read gives an empty text.
VYR_EXPORT void readFile(vyr::VyrString& result, const vyr::VyrString& path);

} // namespace vyrIO
