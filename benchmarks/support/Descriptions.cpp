/*
 * Makes the folder and registers it on the first call of instance(), so that a benchmark can write
 * a description and then load it by its dotted path. describe() has to come before that load.
 */
#include "support/Descriptions.h"

#include <vyr/Init.h>
#include <vyrIO/Environment.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace vyr::bench {

Descriptions& Descriptions::instance() {
    static Descriptions s_descriptions;
    return s_descriptions;
}

Descriptions::Descriptions() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vyr-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern is the real path only after this call.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("Can not make a folder for the descriptions");
    m_folder = pattern;
    vyrCore::init();
    auto& searchList = vyrIO::Environment::instance()->getFilePath(vyrIO::Environment::PLUGIN).getFilePathList();
    searchList.push_front(m_folder);
}

Descriptions::~Descriptions() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

void Descriptions::describe(const std::string& path, const std::string& xml, const char* extension) const {
    std::string relative = path;
    std::replace(relative.begin(), relative.end(), '.', '/');
    const std::filesystem::path file = std::filesystem::path(m_folder) / (relative + '.' + extension);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << xml;
}

} // namespace vyr::bench
