#include <vyrIO/FilePathContainer.h>

#include <vyr/ConfigStrings.h>
#include <vyr/HashSet.h>
#include <vyr/Logger.h>
#include <vyrIO/FileSystem.h>

#include <cstdlib>

namespace vyrIO {

using vyr::VyrString;

namespace {

bool isThere(const VyrString& candidate) {
    VYR_DEBUG() << "Searching for " << candidate << "....";
    if (!FileSystem::exists(candidate))
        return false;
    VYR_DEBUG() << "Found " << candidate << "!";
    return true;
}

} // namespace

FilePathContainer::FilePathContainer(const VyrString& variable) {
    setFromEnvironmentVariable(variable, true);
}

VyrString FilePathContainer::find(const VyrString& fileName) const {
    const VyrString name = FileSystem::convertToNativeFilePath(fileName);
    for (const VyrString& folder : m_folders) {
        const bool needsSeparator = !folder.empty() && !folder.ends_with(FileSystem::PATH_SEPARATOR);
        const VyrString candidate = folder + (needsSeparator ? FileSystem::PATH_SEPARATOR : "") + name;
        if (isThere(candidate))
            return FileSystem::getAbsolutePath(candidate);
    }
    if (isThere(name))
        return FileSystem::getAbsolutePath(name);

    VYR_DEBUG() << "No matching file found: " << fileName << "!";
    return {};
}

void FilePathContainer::pushbackPath(const VyrString& folder) {
    m_folders.push_back(FileSystem::convertToNativeFilePath(folder));
    removeDuplicates();
}

void FilePathContainer::pushfrontPath(const VyrString& folder) {
    m_folders.push_front(FileSystem::convertToNativeFilePath(folder));
    removeDuplicates();
}

void FilePathContainer::addFilePath(const VyrString& pathList) {
    setFilePathList(pathList, false, FileSystem::PATH_DELIMITER);
    removeDuplicates();
}

void FilePathContainer::setFilePath(const VyrString& pathList) {
    setFilePathList(pathList, true, FileSystem::PATH_DELIMITER);
}

// The text is split first, since it may be one of the entries that are about to go.
void FilePathContainer::setFilePathList(const VyrString& pathList, bool clearFirst, const VyrString& delimiter) {
    FilePathList folders;
    convertStringToList(pathList, folders, delimiter);
    if (clearFirst)
        clear();
    m_folders.splice(m_folders.end(), folders);
}

bool FilePathContainer::setFromEnvironmentVariable(const VyrString& variable, bool clearFirst) {
    if (clearFirst)
        clear();
    const char* pathList = std::getenv(variable.c_str());
    if (!pathList)
        return false;
    setFilePathList(pathList, false, FileSystem::PATH_DELIMITER);

    VYR_DEBUG() << "Env: " << variable;
    for (const VyrString& folder : m_folders)
        VYR_DEBUG() << "  " << folder;
    return true;
}

void FilePathContainer::convertStringToList(const VyrString& pathList, FilePathList& folders,
                                            const VyrString& delimiter) {
    vyr::Vector<std::string> pieces;
    vyrCFG::tokenizer(pathList, delimiter, pieces);
    for (const std::string& piece : pieces)
        folders.push_back(FileSystem::convertToNativeFilePath(piece));
}

void FilePathContainer::removeDuplicates() {
    vyr::HashSet<VyrString> seen;
    for (auto folder = m_folders.begin(); folder != m_folders.end();) {
        if (seen.contains(*folder))
            folder = m_folders.erase(folder);
        else
            seen.insert(*folder++);
    }
}

} // namespace vyrIO
