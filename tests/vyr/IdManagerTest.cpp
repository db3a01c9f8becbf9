/*
 * Checks which ids an IdManager hands out and how many it counts as active. Fresh ids come from a
 * counter and returned ones are used again before it moves on; the active number is the counter
 * less the returned ids that wait. The single-threaded tests follow exact sequences, and the last
 * one looks for an id held by two threads.
 */
#include <vyr/IdManager.h>

#include "support/Threads.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace vyr {
namespace {

using testing::ElementsAre;

std::vector<std::size_t> take(IdManager& ids, int count) {
    std::vector<std::size_t> taken;
    for (int i = 0; i < count; ++i)
        taken.push_back(ids.generateId());
    return taken;
}

TEST(IdManager, CountsUpAndReusesTheLatestReturnedIdFirst) {
    IdManager ids;
    EXPECT_THAT(take(ids, 3), ElementsAre(0, 1, 2));
    ids.returnId(1);
    EXPECT_THAT(take(ids, 2), ElementsAre(1, 3));

    take(ids, 4);
    ids.returnId(5);
    ids.returnIdFast(7);
    // The counter stands at 8, and 5 and 7 have been returned.
    EXPECT_EQ(ids.getNumActiveIds(), 6);
    EXPECT_THAT(take(ids, 3), ElementsAre(7, 5, 8));

    // Returning an id once is the caller's duty, as nothing here filters out the second return.
    ids.returnId(4);
    ids.returnId(4);
    EXPECT_THAT(take(ids, 3), ElementsAre(4, 4, 9)) << "an id returned twice is handed out twice";
}

TEST(IdManager, ReservesRangesOfFreshIdsAndGivesThemBack) {
    IdManager ids;
    take(ids, 3);
    ids.returnId(0);
    // A range comes from the counter alone, even though 0 is waiting: its ids 3 to 12 have to
    // follow each other.
    EXPECT_EQ(ids.generateIdRange(10), 3);
    EXPECT_EQ(ids.getNumActiveIds(), 12);
    EXPECT_THAT(take(ids, 2), ElementsAre(0, 13));

    // Takes back the latest ids whoever holds them. The counter falls from 14 to 10, which also
    // frees 13, taken singly.
    ids.decrementIdCounter(4);
    EXPECT_EQ(ids.getNumActiveIds(), 10);
    EXPECT_EQ(ids.generateIdRangeFast(2), 10);
    ids.decrementIdCounterFast(2);
    EXPECT_EQ(ids.generateIdFast(), 10);
}

TEST(IdManager, StartsAgainAfterAResetAndCopiesWhatItKnows) {
    IdManager ids;
    take(ids, 5);
    ids.returnId(2);

    IdManager copy(ids);
    ids.reset();
    EXPECT_EQ(ids.getNumActiveIds(), 0);
    // Had the reset kept the returned 2, it would come first here. The copy still has it.
    EXPECT_THAT(take(ids, 2), ElementsAre(0, 1));

    EXPECT_EQ(copy.getNumActiveIds(), 4);
    EXPECT_THAT(take(copy, 2), ElementsAre(2, 5));
}

TEST(IdManager, HandsEachIdToOneThreadOnly) {
    constexpr int NUM_THREADS = 8;
    constexpr int ROUNDS = 5000;
    IdManager ids;
    // Sized beforehand, so that each thread touches just its own inner list and needs no lock.
    std::vector<std::vector<std::size_t>> kept(NUM_THREADS);
    test::onLibraryThreads(NUM_THREADS, [&](int index) {
        for (int round = 0; round < ROUNDS; ++round) {
            const std::size_t id = ids.generateId();
            // Every third id goes back at once and circulates between the threads, while the
            // others must stay unique.
            if (round % 3 == 0)
                ids.returnId(id);
            else
                kept[index].push_back(id);
        }
    });

    std::vector<std::size_t> all;
    for (const auto& some : kept)
        all.insert(all.end(), some.begin(), some.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "an id went to two threads";
    EXPECT_EQ(ids.getNumActiveIds(), all.size());
}

} // namespace
} // namespace vyr
