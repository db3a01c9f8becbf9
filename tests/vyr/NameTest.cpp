/*
 * Checks that equal texts share one stored copy as names, and that paths split at their points,
 * join and compare by text however they were put together. Expected results stand as plain
 * strings, and namesOf turns a path back into such strings by walking from its root through its
 * tails. The last test builds the same paths on four threads at once and needs equal results from
 * each.
 */
#include <vyr/HashSet.h>
#include <vyr/Name.h>
#include <vyr/Path.h>

#include "support/Threads.h"

#include <gmock/gmock.h>

#include <vector>

namespace vyr {
namespace {

// Takes the path by value because it replaces it by its own tail on each round. The first root is
// pushed before the loop, so an empty path still yields one name, the empty one.
std::vector<std::string> namesOf(Path path) {
    std::vector<std::string> names{path.root()};
    while (path.hasTail()) {
        path = path.tail();
        names.push_back(path.root());
    }
    return names;
}

TEST(Name, EqualTextsShareOneCopy) {
    const Name name = "abc";
    // The address is compared, not the text, so a second copy of "abc" would fail. The
    // five-character "abc\0d" belongs here because a name ends at the first null.
    for (const Name& same :
         {Name(std::string("abc")), Name(VyrString("abc")), Name(std::string("abc\0d", 5)), Name("ab") + "c",
          Name("a") + Name("bc"), Name("a") + VyrString("bc"), VyrString("ab") + Name("c")})
        EXPECT_EQ(static_cast<const void*>(same.c_str()), name.c_str());

    EXPECT_EQ(name.size(), 3u);
    EXPECT_TRUE(name == "abc" && std::string("abc") == name && name == VyrString("abc"));
    // Comparing with a std::string counts its full length, so "abc" and a null, four characters,
    // differ from the name.
    EXPECT_TRUE(name != "abd" && name != Name("ab") && name != std::string("abc\0", 4));
    EXPECT_EQ(VyrString(name), std::string(name));
    EXPECT_EQ(Name(""), Name());
    EXPECT_TRUE(Name().empty());
}

TEST(Path, SplitsAtPoints) {
    const struct {
        const char* source;
        const char* text;
        std::vector<std::string> names;
        const char* base;
    } cases[] = {
        {"a.b.c", "a.b.c", {"a", "b", "c"}, "a.b"},
        {"@x.b.c", "x.b.c", {"x", "b", "c"}, "x.b"},
        {"a", "a", {"a"}, ""},
        {"a..b", "a..b", {"a", "", "b"}, "a."},
        {".a", ".a", {"", "a"}, ""},
        {"a.", "a.", {"a", ""}, "a"},
        {"@", "", {""}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const Path path = c.source;
        EXPECT_STREQ(path.c_str(), c.text);
        EXPECT_EQ(namesOf(path), c.names);
        EXPECT_EQ(path.back(), c.names.back());
        // The base is what stands before the last point: "a..b" gives "a.", and "a" without a
        // point gives the empty path.
        EXPECT_EQ(path.base(), Path(c.base));
        EXPECT_EQ(path.empty(), *c.text == '\0');
    }
    EXPECT_EQ(Path("a.b.c").tail(), Path("b.c"));
    EXPECT_EQ(Path("a.b.c").tail().str(), "b.c");
    EXPECT_NE(Path("a.b"), Path("a.b.c"));
}

TEST(Path, JoinsAndServesAsAKey) {
    // One entry at the end means that hashing and equality agree for paths built in different
    // ways. Name("c.d") contains a point and is split when it is appended.
    HashSet<std::pair<Path, Name>> set;
    for (const Path& path : {Path("a.b") + Path("c.d"), Path("a.b") + Name("c.d"), Path("a") + "b.c" + VyrString("d"),
                             Path() + Path("a.b.c.d"), Path() + Name("a.b.c.d")})
        set.insert({path, "x"});
    EXPECT_EQ(set.size(), 1u);
    EXPECT_TRUE(set.contains({"a.b.c.d", "x"}));
}

TEST(Path, MayBeOfAnyLength) {
    const std::string longName(10000, 'n');
    EXPECT_EQ(Path("a." + longName).back(), longName);

    // A copy of each tail's text would take 40 GB.
    std::string manyNames = "a";
    for (int i = 1; i < 200000; ++i)
        manyNames += ".a";
    // The tail drops the first "a" and the base the last, so both hold 199999 of them.
    EXPECT_EQ(Path(manyNames).tail(), Path(manyNames).base());
}

TEST(Path, ThreadsInternTheSameNodesAndNames) {
    constexpr int NUM_PATHS = 2000;
    std::vector<std::vector<Path>> results(4);
    // Each thread fills only its own vector, so the results need no lock.
    test::onLibraryThreads(4, [&](int index) {
        for (int i = 0; i < NUM_PATHS; ++i)
            results[index].push_back(Path("raced") + Name(std::to_string(i)));
    });
    EXPECT_THAT(results, testing::Each(results[0]));
    for (int i = 0; i < NUM_PATHS; ++i)
        ASSERT_EQ(results[0][i].back(), std::to_string(i));
}

} // namespace
} // namespace vyr
