/*
 * Checks the path and file helpers against plain texts and against real files in a temporary
 * folder. The first tests only transform strings, taking both kinds of separators; the later ones
 * create files, links and folders and ask what the helpers see. Relative names work throughout
 * because TempFolder makes its folder the current one.
 */
#include <vyrIO/FileSystem.h>

#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>

#include <unistd.h>

namespace vyrIO {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using vyr::VyrString;
using vyr::test::TempFolder;

TEST(FileSystem, ConvertsSeparators) {
    EXPECT_EQ(FileSystem::convertToNativeFilePath(R"(\a\b/c)"), "/a/b/c");
    EXPECT_EQ(FileSystem::convertUnixFilePathToWindows("/C:/x/y"), R"(C:\x\y)");
    // Without a slash after the colon the text is not taken for a drive path, so its leading slash
    // is converted and not removed.
    EXPECT_EQ(FileSystem::convertUnixFilePathToWindows("/C:"), R"(\C:)");
    EXPECT_EQ(FileSystem::convertToColladaFilePath(R"(C:\models\a.dae)"), "/C:/models/a.dae");
    EXPECT_EQ(FileSystem::convertToColladaFilePath(R"(models\a.dae)"), "models/a.dae");

    for (const char* path : {"/x", R"(\\host\x)", "C:x"})
        EXPECT_TRUE(FileSystem::isAbsolute(path)) << path;
    for (const char* path : {"", "x", R"(x\y)"})
        EXPECT_FALSE(FileSystem::isAbsolute(path)) << path;
}

TEST(FileSystem, SplitsPaths) {
    // The last point splits stem from extension, so b.tar.gz gives b.tar and gz, and .profile is
    // all extension. A point in a folder's name does not count.
    const struct {
        const char *path, *folder, *file, *stem, *extension;
    } cases[] = {
        {R"(/a\b.tar.gz)", "/a/", "b.tar.gz", "b.tar", "gz"},
        {"my.dir/file", "my.dir/", "file", "file", ""},
        {R"(my.dir\)", "my.dir/", "", "", ""},
        {".profile", "", ".profile", "", "profile"},
        {"archive.", "", "archive.", "archive", ""},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileSystem::getPath(c.path), c.folder);
        EXPECT_EQ(FileSystem::getFileWithExtension(c.path), c.file);
        EXPECT_EQ(FileSystem::getFileWithoutExtension(c.path), c.stem);
        EXPECT_EQ(FileSystem::getFileExtension(c.path), c.extension);
    }
}

TEST(FileSystem, MakesPathsAbsolute) {
    const TempFolder folder;
    // Three points are an ordinary name, going up from the root stays there, and an empty path
    // means the current folder. A drive letter has no meaning here: c:d is put below the current
    // folder, although isAbsolute accepts C:x.
    const std::pair<const char*, std::string> cases[] = {
        {R"(\a\.\b\..\c\)", "/a/c"},
        {"//a//...//.x", "/a/.../.x"},
        {"/", "/"},
        {"/a/../..", "/"},
        {"", folder.path()},
        {"x/../y", folder.path() + "/y"},
        {"c:d", folder.path() + "/c:d"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(FileSystem::getAbsolutePath(path), expected) << path;

    fs::create_directories("real/bin");
    fs::create_symlink("real/bin", "link");
    // The missing x is cancelled against the points as text, which leaves the link's own name in
    // place.
    EXPECT_EQ(FileSystem::getAbsolutePath("link/x/.."), folder.path() + "/link");
    // Here the points follow the link itself: it leads to real/bin, whose parent is real, and not
    // to the folder that holds the link.
    EXPECT_EQ(FileSystem::getAbsolutePath("link/../x"), folder.path() + "/real/x");

    // The current folder may be long, and a backslash in it is part of its name.
    const std::string deep = std::string(250, 'd') + "/" + std::string(250, 'e') + "\\f";
    const std::string file = folder.write(deep + "/file");
    fs::current_path(deep);
    EXPECT_EQ(FileSystem::getAbsolutePath("file"), file);

    // With the current folder gone there is nothing to put in front, so the name comes back as it
    // was given.
    fs::remove_all(fs::current_path());
    EXPECT_EQ(FileSystem::getAbsolutePath("file"), "file");
}

TEST(FileSystem, TellsWhatIsThere) {
    const TempFolder folder;
    // Only one level is created at a time, and a folder that already exists counts as a failure
    // too.
    EXPECT_FALSE(FileSystem::mkdir("a/b"));
    EXPECT_TRUE(FileSystem::mkdir("a"));
    EXPECT_FALSE(FileSystem::mkdir("a"));
    folder.write("a/file");
    fs::create_symlink("a", "link");
    fs::create_symlink("nowhere", "broken");

    EXPECT_TRUE(FileSystem::exists(R"(a\file)"));
    EXPECT_FALSE(FileSystem::exists("broken"));
    EXPECT_TRUE(FileSystem::isDir("link"));
    EXPECT_FALSE(FileSystem::isDir("a/file"));
    EXPECT_TRUE(FileSystem::isLink("link") && FileSystem::isLink("broken"));
    EXPECT_FALSE(FileSystem::isLink("a"));

    // By default this replaces the whole mode, so the file can now be read but not written; the
    // second call reverses that.
    fs::permissions("a/file", fs::perms::owner_read);
    EXPECT_TRUE(FileSystem::readable("a/file"));
    EXPECT_FALSE(FileSystem::writeable("a/file"));
    fs::permissions("a/file", fs::perms::owner_write);
    EXPECT_FALSE(FileSystem::readable("a/file"));
    EXPECT_TRUE(FileSystem::writeable("a/file"));
}

TEST(FileSystem, AnotherUsersRightsDoNotCount) {
    constexpr uid_t NOBODY = 65534;
    const bool isRoot = geteuid() == 0;
    // Root may write anywhere, so it would spoil the test. Only the effective user is changed,
    // which lets the last line return to root; the checks between do not stop the test when they
    // fail, so that line is reached.
    ASSERT_TRUE(!isRoot || seteuid(NOBODY) == 0);
    EXPECT_TRUE(FileSystem::readable("/etc/passwd"));
    EXPECT_FALSE(FileSystem::writeable("/etc/passwd"));
    ASSERT_TRUE(!isRoot || seteuid(0) == 0);
}

TEST(FileSystem, ComparesDates) {
    const TempFolder folder;
    fs::last_write_time(folder.write("old"), fs::last_write_time(folder.write("new")) - std::chrono::seconds(90));
    // The result is the second file's time minus the first's, in seconds. A missing file counts as
    // older, giving 1 or -1.
    EXPECT_EQ(FileSystem::compareDate("old", "new"), 90);
    EXPECT_EQ(FileSystem::compareDate("missing", "new"), 1);
    EXPECT_EQ(FileSystem::compareDate("new", "missing"), -1);
    EXPECT_EQ(FileSystem::compareDate("missing", "missing"), 0);
}

TEST(FileSystem, ScansOneFolder) {
    const TempFolder folder;
    for (const char* name : {"d/f.txt", "d/.hidden", "d/.svn/entries", "d/sub/deep.txt"})
        folder.write(name);

    vyr::Vector<VyrString> found;
    for (const char* everything : {"", "*.*"}) {
        // The count stays at three on the second round because the list is refilled, not extended.
        // The .svn folder is left out, and sub is listed but not entered.
        EXPECT_EQ(FileSystem::getFilesInDirectory(found, "d", everything), 3u);
        EXPECT_THAT(found, ElementsAre("d/.hidden", "d/f.txt", "d/sub"));
    }
    // The folder's name is an element of the very list that is being refilled, so the call must
    // not need it any more once the list is emptied.
    FileSystem::getFilesInDirectory(found, found.back(), "*.txt");
    EXPECT_THAT(found, ElementsAre("d/sub/deep.txt"));
    FileSystem::getFilesInDirectory(found, "");
    EXPECT_THAT(found, ElementsAre(".//d"));

    vyr::test::LogCapture log;
    // Finding no match is still a success; only a folder that can not be read gives false.
    EXPECT_TRUE(FileSystem::scan("d", {}, "*.none"));
    EXPECT_FALSE(FileSystem::scan(R"(no\such)", {}));
    EXPECT_EQ(log.take(), "Scanning 'd'\nScanning 'no\\such'\nError reading directory no\\such\n");
}

TEST(FileSystem, ReadsTextUpToAZeroByte) {
    const TempFolder folder;
    // The length is given because a plain literal would end at the zero byte: 8 bytes of text, the
    // zero and 6 more make 15.
    folder.write("d/text", std::string("one\ntwo\n\0hidden", 15));
    for (const auto& [path, expected] : {std::pair(R"(d\text)", "one\ntwo\n"), {"missing", ""}, {"d", ""}}) {
        // Old content must go even when nothing can be read, as for a missing file or a folder.
        VyrString text = "stale";
        readFile(text, path);
        EXPECT_EQ(text, expected) << path;
    }
}

} // namespace
} // namespace vyrIO
