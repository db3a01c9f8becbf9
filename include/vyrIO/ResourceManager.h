#pragma once

#include <vyr/Singleton.h>
#include <vyr/VyrString.h>

#include <functional>

namespace vyrIO {

/// Finds the file of a dotted resource name: "a.b.c" with the extension "dll" is the file "a/b/c.dll".
///
/// `search` is given that relative name and returns the file, or an empty text. The result is empty too, with a
/// Warning, for a resource name with a "/" or a backslash in it, or one that begins with a point.
[[nodiscard]] VYR_EXPORT vyr::VyrString
findResource(const vyr::VyrString& resource, const vyr::VyrString& extension,
             const std::function<vyr::VyrString(const vyr::VyrString&)>& search);

/// A base for a client's singleton that finds resources in the plug-in list, and failing that in the file list.
///
/// The library creates none. The derived class supplies getClassName().
class VYR_EXPORT ResourceManager : public vyr::Singleton {
public:
    /// The absolute path, or an empty text.
    [[nodiscard]] vyr::VyrString getFileSystemPath(const vyr::VyrString& resource,
                                                   const vyr::VyrString& extension) const;

    /// The same for a plug-in library.
    [[nodiscard]] vyr::VyrString getPluginFileSystemPath(const vyr::VyrString& resource) const;

protected:
    ~ResourceManager() override = default;
};

} // namespace vyrIO
