#pragma once

#include <vyr/Referenced.h>
#include <vyr/VyrString.h>

#include <list>

namespace vyrIO {

/// An ordered list of folders in which to look for a file. It may be held by value or by ref_ptr.
///
/// Folders are put into native form and otherwise kept as written; an empty one stands for the current folder. A path
/// list is a text of folders parted by ";". Several threads may search while none changes the list.
class VYR_EXPORT FilePathContainer : public vyr::Referenced {
public:
    using FilePathList = std::list<vyr::VyrString>;

    FilePathContainer() = default;

    /// Starts with the path list in this environment variable.
    explicit FilePathContainer(const vyr::VyrString& variable);

    /// The absolute path of the file in the first folder that has it, else of the name as it stands. Empty when neither
    /// exists. Every try is logged at level Debug.
    [[nodiscard]] vyr::VyrString find(const vyr::VyrString& fileName) const;

    // These three also remove every later mention of a folder from the whole list.
    void pushbackPath(const vyr::VyrString& folder);
    void pushfrontPath(const vyr::VyrString& folder);
    void addFilePath(const vyr::VyrString& pathList);

    /// Replaces the list. Like the two below, it keeps duplicates.
    void setFilePath(const vyr::VyrString& pathList);

    void setFilePathList(const vyr::VyrString& pathList, bool clearFirst, const vyr::VyrString& delimiter);

    /// False when the variable is not set; the list has been cleared all the same.
    bool setFromEnvironmentVariable(const vyr::VyrString& variable, bool clearFirst);

    void clear() { m_folders.clear(); }

    [[nodiscard]] FilePathList& getFilePathList() { return m_folders; }
    [[nodiscard]] const FilePathList& getFilePathList() const { return m_folders; }

private:
    static void convertStringToList(const vyr::VyrString& pathList, FilePathList& folders,
                                    const vyr::VyrString& delimiter);
    void removeDuplicates();

    FilePathList m_folders;
};

} // namespace vyrIO
