#include <vyrIO/FileState.h>

#include <vyrIO/FileSystem.h>

#include "platform/Files.h"

#include <algorithm>
#include <functional>

namespace vyrIO {

FileState::FileState(const vyr::VyrString& path) : m_path(path) {
    reset();
}

bool FileState::reset() {
    const auto status = vyr::platform::fileStatus(FileSystem::convertToNativeFilePath(m_path));
    m_hasFailed = !status;
    m_modificationTime = status ? status->modificationTime : 0;
    m_size = status ? status->size : 0;
    return m_hasFailed;
}

bool FileState::hasChanged() const {
    const FileState now(m_path);
    return now.m_hasFailed || now.m_modificationTime != m_modificationTime || now.m_size != m_size;
}

bool FileStateVector::hasChanged() const {
    return std::count_if(begin(), end(), std::mem_fn(&FileState::hasChanged)) != 0;
}

} // namespace vyrIO
