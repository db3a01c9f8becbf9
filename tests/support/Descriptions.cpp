/*
 * Lets tests write component descriptions into a temporary plug-in folder, load them and look at
 * the errors. The fixture puts that folder at the front of the process-wide search list, and its
 * destructor puts back the list as it was before.
 */
#include "support/Descriptions.h"

#include <vyr/Init.h>
#include <vyrIO/Environment.h>

namespace vyr::test {

namespace {

// Follows the chain by recursion: rethrow_if_nested throws the cause if there is one, and
// otherwise returns, which makes this exception the innermost.
std::string innermostText(const std::exception& exception) {
    try {
        std::rethrow_if_nested(exception);
    } catch (const std::exception& cause) {
        return innermostText(cause);
    }
    return exception.what();
}

} // namespace

std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& exception) {
        return innermostText(exception);
    }
    return {};
}

DescriptionTest::DescriptionTest() : m_previousSearchList(searchList()) {
    vyrCore::init();
    searchList().push_front(m_folder.path() + "/plugins");
}

DescriptionTest::~DescriptionTest() {
    searchList() = m_previousSearchList;
}

std::list<VyrString>& DescriptionTest::searchList() {
    return vyrIO::Environment::instance()->getFilePath(vyrIO::Environment::PLUGIN).getFilePathList();
}

std::string DescriptionTest::describe(const std::string& path, const std::string& xml, const char* extension) {
    return m_folder.write("plugins/" + VyrString(path).replace(".", "/") + '.' + extension, xml);
}

ref_ptr<Component> DescriptionTest::loadChildren(const std::string& xml) {
    // Shared by all tests of the process, so that no two calls use the same name.
    static int s_count = 0;
    const std::string name = "Scene" + std::to_string(++s_count);
    describe(name, "<Component name='" + name + "'>\n" + xml + "\n</Component>");
    ref_ptr<Component> scene = Component::load(name);
    scene->setName("scene");
    return scene;
}

} // namespace vyr::test
