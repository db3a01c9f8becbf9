/*
 * Checks how a list of search folders is filled from texts and variables, and how a file is then
 * looked up in it. Filling converts separators but only some methods drop duplicates; the lookup
 * goes through the folders in order and logs each try.
 */
#include <vyrIO/FilePathContainer.h>

#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>

#include <cstdlib>

namespace vyrIO {
namespace {

using testing::ElementsAre;

TEST(FilePathContainer, OnlySomeWaysOfFillingRemoveDuplicates) {
    FilePathContainer paths;
    const auto& list = paths.getFilePathList();
    paths.setFilePath(R"(x\1;;y;x/1)");
    EXPECT_THAT(list, ElementsAre("x/1", "", "y", "x/1"));
    // Adding y leaves the one already there and also drops the second x/1, which setFilePath had
    // kept.
    paths.pushbackPath("y");
    EXPECT_THAT(list, ElementsAre("x/1", "", "y"));
    paths.pushfrontPath("y");
    // Paths are compared as text, so z and z/ both stay.
    paths.addFilePath("z;y;z/");
    EXPECT_THAT(list, ElementsAre("y", "x/1", "", "z", "z/"));

    paths.setFilePathList("a:b::c", true, "::");
    // With false the text is appended, and an empty separator leaves it whole.
    paths.setFilePathList("c", false, "");
    EXPECT_THAT(list, ElementsAre("a:b", "c", "c"));
}

TEST(FilePathContainer, FillsFromAVariable) {
    setenv("VYR_TEST_LIST", "a;a", true);
    FilePathContainer paths("VYR_TEST_LIST");
    vyr::test::LogCapture log;
    setenv("VYR_TEST_LIST", "", true);
    EXPECT_TRUE(paths.setFromEnvironmentVariable("VYR_TEST_LIST", false));
    EXPECT_EQ(log.take(), "Env: VYR_TEST_LIST\n  a\n  a\n  \n");

    unsetenv("VYR_TEST_LIST");
    // With true the old entries go even though the variable is unset and the call fails.
    EXPECT_FALSE(paths.setFromEnvironmentVariable("VYR_TEST_LIST", true));
    EXPECT_TRUE(paths.getFilePathList().empty());
}

TEST(FilePathContainer, FindsTheFirstFolderThatHasTheFile) {
    const vyr::test::TempFolder folder;
    const std::string wanted = folder.write("second/a/b.xml");
    const std::string bare = folder.write("bare.xml");
    folder.write("third/a/b.xml");
    FilePathContainer paths;
    // The folder 'first' does not exist and is passed over; the path found comes back without its
    // detour through third.
    paths.setFilePath("first/;third/../second;third");
    EXPECT_EQ(paths.find("bare.xml"), bare);
    EXPECT_EQ(paths.find(bare), bare);

    vyr::test::LogCapture log;
    EXPECT_EQ(paths.find(R"(a\b.xml)"), wanted);
    EXPECT_EQ(log.take(), "Searching for first/a/b.xml....\n"
                          "Searching for third/../second/a/b.xml....\n"
                          "Found third/../second/a/b.xml!\n");

    paths.setFilePath("");
    EXPECT_EQ(paths.find(R"(n\o)"), "");
    EXPECT_EQ(log.take(), "Searching for n/o....\nSearching for n/o....\nNo matching file found: n\\o!\n");
}

} // namespace
} // namespace vyrIO
