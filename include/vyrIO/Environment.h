#pragma once

#include <vyr/Singleton.h>
#include <vyrIO/FilePathContainer.h>

#include <array>

namespace vyrIO {

/// Knows where the library's files are: three search lists, filled on first use and open to change afterwards.
///
/// Each begins with the path list in its environment variable and goes on with the folders of the installation.
class VYR_EXPORT Environment : public vyr::Singleton {
public:
    enum Type : int {
        FILE = 0,          ///< Data and description files; VYR_FILE_PATH.
        PLUGIN = 1,        ///< Plug-in libraries and component descriptions; VYR_PLUGIN_PATH.
        COMPONENT_DEV = 2, ///< Components under development; VYR_COMPONENT_DEV_PATH alone.
    };

    static Environment* instance();

    Environment();
    Environment(const Environment&) = default;
    Environment& operator=(const Environment&) = default;
    ~Environment() override;

    [[nodiscard]] FilePathContainer& getFilePath(Type type) { return m_lists.at(type); }
    [[nodiscard]] const FilePathContainer& getFilePath(Type type) const { return m_lists.at(type); }

    /// Searches the plug-in list for the file, and then for it under "Components/vyr/". Empty when it is in neither.
    [[nodiscard]] vyr::VyrString findComponent(const vyr::VyrString& fileName) const;

    /// Appends the installation's folders. False, with nothing appended, unless the registry has "runtime" and "root".
    bool setupFromRegistry();

    void shutdown() override;
    [[nodiscard]] std::string getClassName() const override;

private:
    std::array<FilePathContainer, 3> m_lists;
};

/// Reads a text or a folder that the registry holds for this version of the library. False leaves the result alone.
///
/// The registry is the file "vyr/registry.xml" beside the library, or the one that VYR_REGISTRY names.
VYR_EXPORT bool getRegisterValue(const char* name, vyr::VyrString& result);

} // namespace vyrIO
