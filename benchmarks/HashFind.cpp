// Finding keys that are there, among 100,000 random 64-bit ones, in random order, beside std::unordered_map.
#include <vyr/HashTable.h>

#include "support/Bench.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace vyr::bench {
namespace {

const std::size_t COUNT = size(100'000, 1'000);

/// Distinct keys, each with the value key / 2, and the order in which they are looked up.
struct Keys {
    static const Keys& instance() {
        // Built at the first call and then shared, so both tables get the same keys in the same
        // orders.
        static const Keys s_keys;
        return s_keys;
    }

    Keys() {
        std::mt19937_64 random(42);
        std::vector<std::uint64_t> drawn;
        // Sorting brings duplicates together for unique() to drop. If any were dropped, the size
        // falls below COUNT and the whole set is drawn afresh. Among 100,000 random 64-bit keys
        // that is very unlikely, so one pass nearly always suffices.
        while (drawn.size() < COUNT) {
            drawn.resize(COUNT);
            std::generate(drawn.begin(), drawn.end(), random);
            std::sort(drawn.begin(), drawn.end());
            drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
        }
        // Undoes the sorting, so that keys are not inserted in ascending order.
        std::shuffle(drawn.begin(), drawn.end(), random);
        stored = drawn;
        // A second shuffle separates lookup order from insertion order. Otherwise a table that
        // allocates its nodes one by one could be walked much as it lies in memory.
        std::shuffle(drawn.begin(), drawn.end(), random);
        lookedUp = drawn;
        for (std::uint64_t key : lookedUp)
            expectedSum += key / 2;
    }

    std::vector<std::uint64_t> stored;
    std::vector<std::uint64_t> lookedUp;
    // Wraps modulo 2^64, as does the sum in findAll(). Unsigned addition gives the same result in
    // any order, so the two can still be compared.
    std::uint64_t expectedSum = 0;
};

template <typename Table, typename Find>
void findAll(benchmark::State& state, const Table& table, const Find& find) {
    const Keys& keys = Keys::instance();
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::uint64_t key : keys.lookedUp)
            sum += find(table, key);
        benchmark::DoNotOptimize(sum);
        // Both finders return 0 for a missing key, which leaves the sum short by key / 2.
        if (sum != keys.expectedSum)
            return fail(state, "a key was not found, or found with another value");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.lookedUp.size()));
}

void findOurs(benchmark::State& state) {
    HashTable<std::uint64_t, std::uint64_t> table;
    // The table is filled before findAll() starts its timed loop, so only lookups are measured.
    for (std::uint64_t key : Keys::instance().stored)
        table.insert(key, key / 2);
    findAll(state, table, [](const auto& found, std::uint64_t key) {
        const auto entry = found.find(key);
        return entry != found.end() ? entry->value : 0;
    });
}

void findRival(benchmark::State& state) {
    std::unordered_map<std::uint64_t, std::uint64_t> table;
    for (std::uint64_t key : Keys::instance().stored)
        table.emplace(key, key / 2);
    findAll(state, table, [](const auto& found, std::uint64_t key) {
        const auto entry = found.find(key);
        return entry != found.end() ? entry->second : 0;
    });
}

const Comparison s_find("hash-find", findOurs, findRival);

} // namespace
} // namespace vyr::bench
