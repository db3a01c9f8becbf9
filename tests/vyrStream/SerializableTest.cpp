/*
 * Checks the bookkeeping beneath the archives: how objects get and pass on their ids, and how
 * class names lead to storage agents. Both rest on state shared by the whole process, a running id
 * and one registry, so the tests use a fresh process, separate sets for each thread or a copy of
 * the registry to stay independent.
 */
#include <vyrStream/SerializablePtrVector.h>

#include "support/ChildProcess.h"
#include "support/Threads.h"
#include "vyrStream/Fixtures.h"

#include <array>
#include <optional>
#include <set>

namespace vyrStream::test {
namespace {

TEST(Serializable, IdsCountFromOneAndFollowAssignmentButNotCopying) {
    // Other tests in the same process have drawn ids already, so counting from 1 can be checked
    // just in a new one.
    vyr::test::inFreshProcess([] {
        Node first;
        Node second;
        EXPECT_EQ(first.getUniqueID(), 1u);
        EXPECT_EQ(second.getUniqueID(), 2u);
        EXPECT_EQ(first.getClassName(), "vyrStream::Serializable");

        const auto content = written<OutputArchive>([&](auto& archive) { archive.writeObjectByVal(first); });
        readFrom<InputArchive>(content, [&](auto& archive) {
            archive.readObjectByVal(second);
            second.setFinished();
            second.setEnableSerialization(false);
            const auto stateOf = [](const Node& node) {
                return std::tuple(node.getUniqueID(), node.getRestoredID(), node.getArchive() != nullptr,
                                  node.isFinished(), node.getEnableSerialization());
            };
            // A copy draws a new id and drops the restored id and the archive. Assignment takes
            // both ids from the source, but the target keeps its own link to an archive. The two
            // flags follow in both cases. The order of these lines matters, as the temporaries
            // draw ids 3 and 4.
            EXPECT_EQ(stateOf(second), std::tuple(2u, 1u, true, true, false));
            EXPECT_EQ(stateOf(Node(second)), std::tuple(3u, 0u, false, true, false));
            EXPECT_EQ(stateOf(first = second), std::tuple(2u, 1u, false, true, false));
            EXPECT_EQ(stateOf(second = Node()), std::tuple(4u, 0u, true, false, true));
        });
    });
}

TEST(Serializable, ThreadsNeverDrawTheSameId) {
    // Made without Node, whose count of living objects is a plain int that two threads must not
    // change at once.
    struct Empty : Serializable {
        StorageAgent* getStorageAgent() const override { return nullptr; }
        void store(OutputArchive&) const override {}
        void restore(InputArchive&) override {}
    };
    constexpr std::size_t NUM_EACH = 5000;
    std::array<std::set<std::uint32_t>, 2> ids;
    vyr::test::onLibraryThreads(2, [&](int thread) {
        for (std::size_t i = 0; i < NUM_EACH; ++i)
            ids[thread].insert(Empty().getUniqueID());
    });
    // Merging leaves duplicates behind, so an id drawn by both threads makes the size fall short
    // of 10000.
    ids[0].merge(ids[1]);
    EXPECT_EQ(ids[0].size(), 2 * NUM_EACH);
}

TEST(SerializablePtrVector, DeletesOnlyWhenToldTo) {
    SerializablePtrVector objects = {new Node, nullptr, new Node};
    EXPECT_EQ(SerializablePtrVector(objects).size(), 3u);
    EXPECT_EQ(Node::s_numAlive, 2);
    objects.deallocate();
    EXPECT_EQ(Node::s_numAlive, 0);
    EXPECT_TRUE(objects.empty());
}

TEST(StorageAgent, StripsTheFirstOccurrenceOfASuffix) {
    EXPECT_EQ(StorageAgent::stripClassName("getClassName", "a::B::getClassName"), "a::B");
    EXPECT_EQ(StorageAgent::stripClassName("", "a::B"), "a::B");
    EXPECT_EQ(StorageAgent::stripClassName("x", "a::B"), "a::B");
    // The name goes together with one pair of colons, and the second B stays.
    EXPECT_EQ(StorageAgent::stripClassName("B", "a::B::C::B"), "a::C::B");
}

TEST(StorageManager, KeepsTheLatestAgentOfEachName) {
    std::optional<Storage<Node>> first(std::in_place, "a::B");
    std::optional<Storage<Node>> second(std::in_place, "a::B");
    EXPECT_EQ(StorageAgent::lookup("a::B"), &*second);
    for (const char* other : {"a::b", "B", "Serializable"})
        EXPECT_EQ(StorageAgent::lookup(other), nullptr) << other;

    StorageManager copy = *StorageManager::instance();
    // Removal goes by name: passing first also takes out second, which is registered under it.
    // Destroying first below is different and leaves second in place. The copy keeps the removal
    // and the cleanup away from the real registry.
    copy.remove(&*first);
    EXPECT_EQ(copy.find("a::B"), nullptr);
    EXPECT_EQ(copy.find("t::Node"), &Node::s_storage);
    copy.cleanup();
    EXPECT_EQ(copy.find("t::Node"), nullptr);

    first.reset();
    EXPECT_EQ(StorageAgent::lookup("a::B"), &*second);
    second.reset();
    EXPECT_EQ(StorageAgent::lookup("a::B"), nullptr);
}

TEST(StorageManager, GoesDownBeforeEveryOtherSingleton) {
    // The largest int, so no other singleton can have a higher priority.
    EXPECT_EQ(StorageManager::instance()->getPriority(), 2147483647);
    EXPECT_EQ(StorageManager::instance()->getClassName(), "vyrStream::StorageManager");
}

} // namespace
} // namespace vyrStream::test
