/*
 * Gives a test a temporary working directory, shared with child processes through an environment
 * variable. The process that creates the folder sets the variable; a child that finds it set uses
 * the same folder.
 */
#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vyr::test {

namespace fs = std::filesystem;

namespace {

constexpr const char* FOLDER_VARIABLE = "VYR_TEST_FOLDER";

std::string inheritOrCreate() {
    if (const char* inherited = std::getenv(FOLDER_VARIABLE))
        return inherited;
    // canonical resolves symbolic links, and mkdtemp replaces the X's in place.
    std::string path = fs::canonical(fs::temp_directory_path()) / "vyr-test-XXXXXX";
    if (!mkdtemp(path.data()))
        throw std::runtime_error("cannot create " + path);
    setenv(FOLDER_VARIABLE, path.c_str(), true);
    return path;
}

} // namespace

TempFolder::TempFolder() : m_previous(fs::current_path()), m_path(inheritOrCreate()) {
    fs::current_path(m_path);
}

// A child exits from inside the test, and never gets here.
TempFolder::~TempFolder() {
    // Without this the next TempFolder would inherit a folder that has been removed.
    unsetenv(FOLDER_VARIABLE);
    fs::current_path(m_previous);
    fs::remove_all(m_path);
}

std::string TempFolder::write(const std::string& name, const std::string& content) const {
    const fs::path file = fs::path(m_path) / name;
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the content is written before
    // the path is returned.
    std::ofstream(file) << content;
    return file;
}

std::string TempFolder::read(const std::string& name) const {
    std::ostringstream content;
    // A file that cannot be opened reads as an empty string.
    content << std::ifstream(fs::path(m_path) / name).rdbuf();
    return content.str();
}

} // namespace vyr::test
