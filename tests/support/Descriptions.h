#pragma once

#include <vyr/object/Component.h>

#include "support/TempFolder.h"

#include <gmock/gmock.h>

#include <functional>
#include <list>
#include <string>

namespace vyr::test {

/// `text`, `count` times over: a description too deep or too long to write out.
[[nodiscard]] inline std::string repeated(const std::string& text, int count) {
    std::string all;
    for (int i = 0; i < count; ++i)
        all += text;
    return all;
}

/// The text of the exception that the action throws, or of the innermost one nested in it. Empty when it throws none.
std::string failureOf(const std::function<void()>& action);

/// For tests that load descriptions: the library is initialized, and the folder "plugins" in a temporary one is
/// searched first. Models stay registered, so each test names its files differently.
class DescriptionTest : public testing::Test {
protected:
    DescriptionTest();
    ~DescriptionTest() override;

    /// "a.b" is written to "plugins/a/b.vyrComponent". Returns that file.
    std::string describe(const std::string& path, const std::string& xml, const char* extension = "vyrComponent");

    /// Loads a component of these children, from a file of a new name. They start on row 2.
    ref_ptr<Component> loadChildren(const std::string& xml);

    static std::list<VyrString>& searchList();

    TempFolder m_folder;

private:
    std::list<VyrString> m_previousSearchList;
};

} // namespace vyr::test
