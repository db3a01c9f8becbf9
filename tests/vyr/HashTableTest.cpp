/*
 * Fixes the observable behaviour of the hash containers: hash values, bucket order, capacities and
 * contents. Identity hashes and texts that collide on purpose let the tests steer keys into chosen
 * buckets, and capacity() reveals when a table grows. A long random run against std::map then
 * checks that no mix of operations loses or invents an entry. Iteration order depends on the exact
 * hashes and capacities, so a change to either shows up here.
 */
#include <vyr/HashSet.h>
#include <vyr/HashTable.h>

#include <gmock/gmock.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vyr {
namespace {

using testing::ElementsAre;
using Hash = DefaultHashFunctions;

/// Lets a test choose the buckets.
struct IdentityHash : Hash {
    // With this, a key starts at the bucket `key % capacity`.
    static std::uint32_t hash(std::uint32_t key) { return key; }
};

template <typename Set>
auto inOrder(const Set& set) {
    return std::vector(set.begin(), set.end());
}

/// Each of the 2^numPairs texts made of "aZ" and "b5", which hash alike.
std::vector<std::string> collidingTexts(int numPairs) {
    std::vector<std::string> texts(std::size_t(1) << numPairs);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Bit 0 chooses the first pair, so i = 1 with two pairs gives "aZb5". Both pairs hash to
        // 3679: 97 * 37 + 90 and 98 * 37 + 53.
        for (int bit = 0; bit < numPairs; ++bit)
            texts[i] += i >> bit & 1 ? "aZ" : "b5";
    }
    return texts;
}

TEST(HashFunctions, GiveFixedValues) {
    EXPECT_EQ(Hash::hash(std::string("ab")), 3687u);
    // The byte 0xE9 counts as the signed value -23, not as 233.
    EXPECT_EQ(Hash::hash("a\xE9"), 97u * 37 - 23);
    EXPECT_EQ(Hash::hash(-2), 4031730417u);
    EXPECT_EQ(Hash::hash(std::uint64_t(0x123456789ABCDEF)), 2918899159u);
    // A pointer hashes like the integer with the same bits.
    EXPECT_EQ(Hash::hash(reinterpret_cast<const void*>(0x123456789ABCDEF)), 2918899159u);
    EXPECT_EQ(Hash::hash(std::pair(-2, std::string("ab"))), 510610413u);

    // A negative number counts by its magnitude, so -10 gives 11. The magnitude of INT32_MIN does
    // not fit into 32 bits, and the answer is the largest value, itself a prime. 2 gives 3, not 2.
    for (const auto& [n, prime] :
         {std::pair(0, 1), {1, 1}, {2, 3}, {8, 11}, {24, 29}, {120, 127}, {-10, 11}, {INT32_MIN, INT32_MAX}})
        EXPECT_EQ(nextPrime(n), prime) << n;
}

TEST(HashTable, GrowsAtFourFifthsFull) {
    HashTable<int, int> table;
    EXPECT_EQ(table.find(1), table.end());
    EXPECT_EQ(table.capacity(), 0u);

    std::map<std::size_t, int> reachedAt;
    for (int key = 1; key <= 60; ++key) {
        table.insert(key, 0);
        // emplace() keeps the first key noted for a capacity, which is the one that caused the
        // growth.
        reachedAt.emplace(table.capacity(), key);
    }
    // Four fifths of 11 is 8.8, so the ninth key brings 29; four fifths of 29 is 23.2, so the 24th
    // brings 61.
    EXPECT_EQ(reachedAt, (std::map<std::size_t, int>{{3, 1}, {11, 3}, {29, 9}, {61, 24}, {127, 49}}));
}

TEST(HashTable, WalksInBucketOrder) {
    HashSet<std::uint32_t, IdentityHash> set;
    set.rehash(11);
    for (const std::uint32_t key : {9, 20, 31, 42, 3})
        set.insert(key); // The first four all start at 9, and land at 9, 10, 2 and 7.
    // Probing adds the squares 1, 4, 9 to the first bucket: 9, 10, 13 - 11 = 2, 18 - 11 = 7. Key 3
    // sits in bucket 3.
    EXPECT_THAT(inOrder(set), ElementsAre(31, 3, 42, 9, 20));

    EXPECT_TRUE(set.erase(20));
    EXPECT_FALSE(set.erase(set.end()));
    set.insert(42); // Found beyond the erased bucket, and not put into it.
    // 53 starts at 9 as well. It takes bucket 10, which 20 left, once the search has shown that it
    // is not stored further on.
    set.insert(53);
    EXPECT_THAT(inOrder(set), ElementsAre(31, 3, 42, 9, 53));

    HashSet<std::string> words;
    for (const char* word : {"mass", "position", "velocity", "force", "radius", "color", "id", "frame", "time", "step"})
        words.insert(word);
    EXPECT_THAT(inOrder(words),
                ElementsAre("step", "mass", "time", "id", "velocity", "radius", "color", "force", "frame", "position"));
}

TEST(HashTable, GrowsEarlyWhenThatPartsACrowd) {
    HashSet<std::uint32_t, IdentityHash> set;
    set.rehash(127);
    // Multiples of 127 all start at bucket 0 of 127.
    for (std::uint32_t i = 0; i < 11; ++i)
        set.insert(127 * i);
    EXPECT_EQ(set.capacity(), 127u);
    set.insert(127 * 11);
    // Twelve keys are far from four fifths of 127; the long probe alone causes the growth. Modulo
    // 257 these keys start at different buckets.
    EXPECT_EQ(set.capacity(), 257u);
}

TEST(HashTable, KeysWithOneHashProbeFurther) {
    HashTable<std::string, std::size_t> table;
    // 512 texts with a single hash, which no larger capacity could part, so growing early would
    // only waste memory.
    const std::vector<std::string> keys = collidingTexts(9);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        table.insert(keys[i], i);
        if (i + 1 == 12) {
            EXPECT_EQ(table.capacity(), 23u); // What the first eleven need.
        }
    }
    EXPECT_LE(table.capacity(), 5 * keys.size());

    // Erasing every other key leaves gaps in the one long probe sequence. A search must go on past
    // them to find the rest.
    for (std::size_t i = 0; i < keys.size(); i += 2)
        EXPECT_TRUE(table.erase(keys[i]));
    for (std::size_t i = 1; i < keys.size(); i += 2) {
        ASSERT_TRUE(table.contains(keys[i]));
        EXPECT_EQ(table.find(keys[i])->value, i);
        // Inserting a key that is there adds no entry; the size below stays at 256.
        table.insert(keys[i], 0);
    }
    EXPECT_EQ(table.size(), keys.size() / 2);
}

TEST(HashTable, ADenseRunOfHashesDoesNotExhaustMemory) {
    // No hash is shared by more than three of these, but there are more of them than hashes in their range.
    HashSet<std::string> set;
    std::vector<std::string> keys;
    // 95 * 95 = 9025 texts, whose hashes `first * 37 + second` lie between 1216 and 4788, only
    // 3573 values. The crowding is therefore unavoidable, and growing at each long probe would
    // never end it.
    for (char first = ' '; first <= '~'; ++first) {
        for (char second = ' '; second <= '~'; ++second)
            set.insert(keys.emplace_back(std::string{first, second}));
    }
    EXPECT_EQ(set.size(), keys.size());
    EXPECT_LE(set.capacity(), 70 * keys.size());
    EXPECT_TRUE(std::all_of(keys.begin(), keys.end(), [&](const std::string& key) { return set.contains(key); }));
}

TEST(HashTable, FollowsItsCapacityRules) {
    using Set = HashSet<std::uint32_t, IdentityHash>;
    const auto capacityAfterClear = [](std::uint32_t numKeys, Container::ClearPolicy policy) {
        Set set;
        set.rehash(127);
        for (std::uint32_t key = 0; key < numKeys; ++key)
            set.insert(key);
        set.clear(policy);
        EXPECT_EQ(set.begin(), set.end());
        return set.capacity();
    };
    // With 5 of 127 buckets used, the adaptive policy shrinks the buffer; with 40 used it keeps
    // it. Clearing an empty set leaves the capacity alone too.
    EXPECT_EQ(capacityAfterClear(5, Container::ADAPTIVE_SHRINK), 5u);
    EXPECT_EQ(capacityAfterClear(40, Container::ADAPTIVE_SHRINK), 127u);
    EXPECT_EQ(capacityAfterClear(0, Container::ADAPTIVE_SHRINK), 127u);
    EXPECT_EQ(capacityAfterClear(5, Container::KEEP_BUFFER), 127u);
    EXPECT_EQ(capacityAfterClear(5, Container::RELEASE_BUFFER), 1u);

    Set set;
    Set copy = set;
    // A copy of a set without a buffer has one bucket, so its first key already makes it grow.
    EXPECT_EQ(copy.capacity(), 1u);
    copy.insert(1);
    EXPECT_EQ(copy.capacity(), 5u);

    set.reserve(100);
    // 100 keys at four fifths need 125 buckets, and the next prime is 127.
    EXPECT_EQ(set.capacity(), 127u);
    for (std::uint32_t key = 0; key < 20; ++key)
        set.insert(key);
    copy = set;
    // An assigned copy is sized by the 20 keys, not by the source's 127 buckets: 20 at four fifths
    // need 25, and the next prime is 29.
    EXPECT_EQ(copy.capacity(), 29u);
}

TEST(HashTable, AgreesWithStdMap) {
    // A fixed seed makes a failing step come up again in the next run.
    std::mt19937 random(2);
    std::vector<std::string> keys = collidingTexts(5);
    for (int i = 0; i < 300; ++i)
        keys.push_back("a key too long to be stored inline " + std::to_string(i));

    HashTable<std::string, std::string> table;
    std::map<std::string, std::string> model;
    for (int step = 0; step < 30000; ++step) {
        const std::string& key = keys[random() % keys.size()];
        const auto action = random() % 1000;
        if (action < 550) {
            // The value may be one of the table's own.
            const std::string& value = table.empty() || step % 2 ? keys[step % keys.size()] : table.begin()->value;
            // The model goes first: `value` may refer into the table, and after the insert that
            // entry may have moved or changed.
            model[key] = value;
            ASSERT_EQ(table.insert(key, value)->key, key);
        } else if (action < 990) {
            // For a missing key find() gives end(), and erasing that must return false.
            ASSERT_EQ(table.erase(table.find(key)), model.erase(key) == 1);
        } else if (action < 994) {
            // The number asked for may be smaller than the number of entries, none of which may be
            // lost.
            table.rehash(random() % 500);
        } else if (action < 999) {
            const HashTable copy = table;
            table = copy;
            // Assigning a table to itself must keep its content.
            table = std::as_const(table);
        } else {
            table.clear(static_cast<Container::ClearPolicy>(random() % 3));
            model.clear();
        }

        ASSERT_EQ(table.size(), model.size());
        if (step % 50 == 0) {
            std::map<std::string, std::string> content;
            // emplace() would hide a key stored twice, so this relies on the comparison of sizes
            // above.
            for (const auto& entry : table)
                content.emplace(entry.key, entry.value);
            ASSERT_EQ(content, model) << "step " << step;
        }
    }
}

TEST(HashTable, ComparesTextPointersByContentAndReleasesErasedValuesAtOnce) {
    const auto token = std::make_shared<int>();
    HashTable<const char*, std::shared_ptr<int>> table;
    table.insert("key", token);
    // A different pointer to equal text must find the key.
    EXPECT_TRUE(table.erase(std::string("key").c_str()));
    // The count is back to 1 although the table still lives, so the value went with the erase and
    // did not linger in its bucket.
    EXPECT_EQ(token.use_count(), 1);
}

} // namespace
} // namespace vyr
