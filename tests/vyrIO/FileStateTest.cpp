/*
 * Checks that a recorded file state notices a changed time or size, for one file or a whole
 * vector.
 */
#include <vyrIO/FileState.h>

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace vyrIO {
namespace {

namespace fs = std::filesystem;

TEST(FileState, NoticesANewTimeOrSize) {
    const vyr::test::TempFolder folder;
    FileStateVector states;
    EXPECT_FALSE(states.hasChanged());
    states.push_back(folder.write("file", "x"));
    states.push_back(FileState(folder.write("other")));
    EXPECT_FALSE(states.hasChanged());

    FileState& state = states.front();
    const FileState first = state;
    EXPECT_EQ(first, FileState(folder.path() + "/file"));

    const auto earlier = fs::last_write_time("file") - std::chrono::seconds(5);
    fs::last_write_time("file", earlier);
    EXPECT_TRUE(states.hasChanged());
    // Resetting records the file as it is now, so the change is no longer reported. False means
    // that the file was there; a missing one gives true.
    EXPECT_FALSE(state.reset());
    EXPECT_FALSE(states.hasChanged());
    EXPECT_NE(state, first);

    // A sparse file, whose size differs only above the low 32 bits.
    fs::resize_file("file", (std::uintmax_t(1) << 32) + 1);
    // Resizing also changes the time, so it is put back to leave only the size different: 1 byte
    // before and 2^32 + 1 now, equal in the low 32 bits.
    fs::last_write_time("file", earlier);
    EXPECT_TRUE(state.hasChanged());
}

TEST(FileState, AMissingFileHasAlwaysChanged) {
    FileState state("/no/such/file");
    EXPECT_TRUE(state.reset());
    EXPECT_TRUE(state.hasChanged());
    EXPECT_TRUE(FileState().hasChanged());
}

} // namespace
} // namespace vyrIO
