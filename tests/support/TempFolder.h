#pragma once

#include <string>

namespace vyr::test {

/// An empty folder that is the current one for as long as this object lives, and is removed with it.
///
/// A child process of the test gets the same folder, so the test can look at what the child left there. Make only one
/// at a time.
class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    /// Absolute, and without a separator at its end.
    [[nodiscard]] const std::string& path() const { return m_path; }

    /// Makes the folders on the way too. Returns the file's absolute path.
    std::string write(const std::string& name, const std::string& content = "") const;
    [[nodiscard]] std::string read(const std::string& name) const;

private:
    std::string m_previous;
    std::string m_path;
};

} // namespace vyr::test
