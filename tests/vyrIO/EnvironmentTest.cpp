/*
 * Checks where the library looks for its files: the folder lists that Environment builds from
 * variables and a registry file, the reading of that XML registry, and the lookup of components
 * and resources in those folders. Environment is one instance per process, so tests that look at
 * its folders set their variables and ask for it inside inFreshProcess. The registry tests call
 * getRegisterValue directly and can do so repeatedly in one process, with a rewritten file each
 * time. The fixture supplies a temporary folder and the variable that names the registry.
 */
#include <vyrIO/Environment.h>
#include <vyrIO/FileSystem.h>
#include <vyrIO/ResourceManager.h>

#include "support/ChildProcess.h"
#include "support/Descriptions.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/Threads.h"

#include <cstdlib>

namespace vyrIO {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using vyr::VyrString;
using vyr::test::inFreshProcess;
using vyr::test::LogCapture;
using vyr::test::repeated;

// Only the opening tag: a test adds its values and the closing tag itself.
const std::string KEY = R"(<key name="SOFTWARE\Tevlani\Vyr 2.0.0.0">)";
const std::string SECOND_KEY = R"(<key name="SOFTWARE\Wow6432Node\Tevlani\Vyr 2.0.0.0">)";

const FilePathContainer::FilePathList& folders(Environment::Type type) {
    return Environment::instance()->getFilePath(type).getFilePathList();
}

std::string value(const std::string& name, const std::string& type, const std::string& data) {
    return "<value name='" + name + "' type='" + type + "' data='" + data + "'/>";
}

class EnvironmentTest : public testing::Test {
protected:
    // The variable belongs to the process, so it would otherwise still name this test's registry
    // in the next one.
    ~EnvironmentTest() override { unsetenv("VYR_REGISTRY"); }

    // The path in the variable is relative and works because the temporary folder is the current
    // one. The prologue goes before the root element, the only place where XML allows a
    // declaration.
    void useRegistry(const std::string& keys, const std::string& prologue = "") {
        folder.write("etc/registry.xml", prologue + "<registry>" + keys + "</registry>");
        setenv("VYR_REGISTRY", "etc/registry.xml", true);
    }

    const vyr::test::TempFolder folder;
};

TEST_F(EnvironmentTest, FindsTheBuildTreeWithNoVariableSet) {
    inFreshProcess([] {
        // Each thread writes its own element of a vector that is already sized, so they need no
        // lock.
        std::vector<Environment*> instances(4);
        vyr::test::onLibraryThreads(4, [&](int index) { instances[index] = Environment::instance(); });
        EXPECT_THAT(instances, testing::Each(Environment::instance()));

        ASSERT_THAT(folders(Environment::PLUGIN), ElementsAre(testing::EndsWith("/lib/vyr/plugins")));
        // The folder has no slash at its end, so getPath cuts off its last name: from
        // .../lib/vyr/plugins comes .../lib/vyr/, and ../ then leads to .../lib/libvyrCore.so.
        EXPECT_TRUE(FileSystem::exists(FileSystem::getPath(folders(Environment::PLUGIN).front()) + "../libvyrCore.so"));
    });
}

TEST_F(EnvironmentTest, ListsTheVariablesAndThenTheInstallation) {
    // The first key wins where both have a value, so 'unused' must not appear, while root is
    // missing there and comes from the second. A relative folder counts from the registry file:
    // ..\bin seen from etc is the bin beside it.
    useRegistry(KEY + value("runtime", "folder", R"(..\bin)") + "</key>" + SECOND_KEY +
                value("runtime", "folder", "unused") + value("root", "string", "/R") + "</key>");
    inFreshProcess([&] {
        setenv("VYR_FILE_PATH", R"(/a;\R\data\;/a)", true);
        setenv("VYR_PLUGIN_PATH", "p", true);
        setenv("VYR_COMPONENT_DEV_PATH", "d;d", true);
        const std::string plugins = folder.path() + "/bin/plugins";
        // The variable's folders come first, with separators converted and the second /a dropped,
        // then the plugins and the folders under root. The development path below keeps its
        // duplicate d.
        EXPECT_THAT(folders(Environment::FILE), ElementsAre("/a", "/R/data/", plugins, "/R", "/R/data/luaDemos",
                                                            "/R/data/sceneDemos", "/R/data/cfg"));
        EXPECT_THAT(folders(Environment::PLUGIN), ElementsAre("p", plugins));
        EXPECT_THAT(folders(Environment::COMPONENT_DEV), ElementsAre("d", "d"));
    });
}

TEST_F(EnvironmentTest, AnIncompleteRegistryAddsNothing) {
    // The runtime is found but the root is a number, not a string, and without a root even the
    // runtime's folder is left out of both lists.
    useRegistry(KEY + value("runtime", "string", "/bin") + value("root", "number", "5") + "</key>");
    inFreshProcess([] {
        // Must start before the first call of folders, which is when these messages are logged.
        LogCapture log;
        EXPECT_THAT(folders(Environment::FILE), IsEmpty());
        EXPECT_THAT(folders(Environment::PLUGIN), IsEmpty());
        EXPECT_EQ(log.take(), "Registry entry for 'runtime': /bin\n"
                              "Unable to locate 2.0.0.0\\root\n"
                              "Error: Registry entry not found, is Vyr properly installed?\n");
    });
}

TEST_F(EnvironmentTest, ABrokenRegistryIsReportedAndAMissingOneIsNot) {
    LogCapture log;
    VyrString result = "unchanged";
    setenv("VYR_REGISTRY", "missing.xml", true);
    EXPECT_FALSE(getRegisterValue("root", result));
    EXPECT_EQ(log.take(), "");

    // The root's key is complete and stands before the damage, yet nothing is taken from a
    // document that does not parse. The line break puts the unclosed element on row 2.
    useRegistry(KEY + value("root", "string", "/R") + "</key>\n<open>");
    EXPECT_FALSE(getRegisterValue("root", result));
    EXPECT_THAT(log.take(),
                HasSubstr("Unable to read registry '" + folder.path() + "/etc/registry.xml', error on row 2"));
    EXPECT_EQ(result, "unchanged");
}

TEST_F(EnvironmentTest, RunawayNestingIsRefusedHoweverItIsDisguised) {
    const std::string key = KEY + value("root", "string", "/R") + "</key>";
    const std::string utf8 = "<?xml version='1.0' encoding='utf-8'?>";
    LogCapture log;
    VyrString result;

    // In each of these, what looks like the element's end is not.
    for (const char* level :
         {"<a>", "<a b='/>'>", "<a><!-- </a> -->", "<a><![CDATA[</a>]]>", "<a>&#x</a>x41;", "<a>\xE0</a>"}) {
        // The good key comes first again, so a true result would mean that the nesting was not
        // refused. The prologue matters for the last pattern: in UTF-8 the byte E0 begins a
        // sequence of three, which takes in the two bytes after it.
        useRegistry(key + repeated(level, 300000), utf8);
        EXPECT_FALSE(getRegisterValue("root", result));
        EXPECT_THAT(log.take(), HasSubstr("nested more than 1000 deep")) << level;
    }

    // Depth is counted, not the number of elements: 2000 closed siblings add nothing, nor do the
    // tags inside comments and CDATA. The 999 nested elements and the registry around them make
    // 1000 levels, which is still allowed.
    useRegistry(key + repeated("<a><b/><!-- <c> --><![CDATA[<c>]]></a>", 2000) + repeated("<a>", 999) +
                    repeated("</a>", 999),
                utf8);
    EXPECT_TRUE(getRegisterValue("root", result));
}

TEST_F(EnvironmentTest, FindsComponentsAndResources) {
    struct Resources : ResourceManager {
        std::string getClassName() const override { return "Resources"; }
    };

    const std::string direct = folder.write("two/Direct.xml");
    const std::string builtIn = folder.write("one/Components/vyr/Root.xml");
    const std::string plugin = folder.write("two/shapes/box/Kernel.dll");
    const std::string data = folder.write("files/shapes/Box.vyrTask");
    // A decoy in the folder that is searched first. Direct.xml must still come from two, so the
    // plugin folders themselves go before their Components/vyr subfolders.
    folder.write("one/Components/vyr/Direct.xml");
    // Another decoy: plugins are looked up in the plugin path and not in the file path.
    folder.write("files/shapes/box/Kernel.dll");

    inFreshProcess(
        [&] {
            setenv("VYR_PLUGIN_PATH", "one;two", true);
            setenv("VYR_FILE_PATH", "files", true);
            EXPECT_EQ(Environment::instance()->findComponent("Direct.xml"), direct);
            EXPECT_EQ(Environment::instance()->findComponent("Root.xml"), builtIn);
            // The file exists, but under the file path, which findComponent does not search.
            EXPECT_EQ(Environment::instance()->findComponent("shapes/Box.vyrTask"), "");

            const auto* resources = new Resources;
            EXPECT_EQ(resources->getPluginFileSystemPath("shapes.box.Kernel"), plugin);
            EXPECT_EQ(resources->getFileSystemPath("shapes.Box", "vyrTask"), data);
            // Refused for its slash before any search. The warning comes before the log is
            // captured below, so it is the output that the last argument of inFreshProcess
            // expects.
            EXPECT_EQ(resources->getFileSystemPath("shapes/Box", "vyrTask"), "");

            LogCapture log;
            EXPECT_EQ(resources->getPluginFileSystemPath("no.Such"), "");
            EXPECT_THAT(log.take(), testing::EndsWith("Unable to find plugin for resource: 'no.Such'\n"));
        },
        testing::Eq("Wrong separator '/' should be '.'\n"));
}

// Points alone cannot lead out of a search folder: only a leading one, which would make the name absolute, is refused.
TEST(Resources, AreRefusedOnlyWhereTheyWouldLeaveTheSearchFolders) {
    const struct {
        std::string resource;
        std::string fileName;
        std::string warning;
    } cases[] = {
        {"a.b.c", "a/b/c.dll", ""},
        {"a.", "a/.dll", ""},
        {"b..c", "b//c.dll", ""},
        {"x", "x.dll", ""},
        {".etc.a", "", "Empty name in '.etc.a'\n"},
        {"a/b", "", "Wrong separator '/' should be '.'\n"},
        {"a\\.b", "", "Wrong separator '\\' should be '.'\n"},
    };
    LogCapture log(vyr::Notify::NOTIFY_WARNING);
    for (const auto& c : cases) {
        VyrString asked;
        // Records the name that is asked for. It stays empty when the resource is refused, as the
        // search function is then not called; otherwise each point has become a slash, so b..c
        // asks for b//c.dll.
        const VyrString found = findResource(c.resource, "dll", [&asked](const VyrString& fileName) {
            asked = fileName;
            return "/found/" + fileName;
        });
        EXPECT_EQ(asked, c.fileName) << c.resource;
        EXPECT_EQ(found, asked.empty() ? VyrString() : "/found/" + asked) << c.resource;
        EXPECT_EQ(log.take(), c.warning) << c.resource;
    }
}

} // namespace
} // namespace vyrIO
