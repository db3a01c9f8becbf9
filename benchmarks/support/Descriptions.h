#pragma once

#include <string>

namespace vyr::bench {

/// A temporary folder at the front of the plug-in search list, for descriptions that a benchmark writes. It goes with
/// the program.
class Descriptions {
public:
    static Descriptions& instance();

    /// "a.b" is written to "a/b.<extension>" in the folder.
    void describe(const std::string& path, const std::string& xml, const char* extension = "vyrComponent") const;

private:
    Descriptions();
    ~Descriptions();

    std::string m_folder;
};

} // namespace vyr::bench
