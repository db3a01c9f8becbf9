#pragma once

#include <vyr/ByteAllocator.h>
#include <vyr/Container.h>
#include <vyr/Fatal.h>
#include <vyr/HashFunctions.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>

namespace vyr {

/// The body that HashTable and HashSet share: open addressing with quadratic probing over a prime number of buckets.
///
/// `Entry` is either the key itself or a record with a member `key`. Entries are visited in bucket order. An insertion
/// may move them all; erasing moves none, so it is safe while walking the table.
///
/// The table grows when it is 80 % full, and when a key finds its first eleven positions taken, which keeps every
/// lookup short. Keys that crowd each other at any capacity probe further instead.
template <typename Key, typename Entry, typename Hash, typename Allocator>
class HashContainer : public Container {
    static constexpr bool IS_SET = std::is_same_v<Key, Entry>;

    enum class State : std::uint32_t { EMPTY, ERASED, USED };

    struct Bucket {
        Entry entry = Entry();
        State state = State::EMPTY;
    };

    template <typename Table, typename Value>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using difference_type = std::ptrdiff_t;
        using value_type = Entry;
        using pointer = Value*;
        using reference = Value&;

        Iterator() = default;
        Iterator(Table* table, std::size_t index) : m_table(table), m_index(index) {}

        /// An iterator converts to a const_iterator.
        template <typename OtherValue>
        Iterator(const Iterator<std::remove_const_t<Table>, OtherValue>& other) requires std::is_const_v<Table>
            : Iterator(other.m_table, other.m_index) {}

        Value& operator*() const { return m_table->buckets()[m_index].entry; }
        Value* operator->() const { return std::addressof(**this); }
        Iterator& operator++() { return *this = Iterator(m_table, m_table->firstUsedFrom(m_index + 1)); }
        Iterator operator++(int) { return std::exchange(*this, std::next(*this)); }
        bool operator==(const Iterator&) const = default;

    private:
        friend HashContainer;
        template <typename, typename>
        friend class Iterator;

        Table* m_table = nullptr;
        std::size_t m_index = 0;
    };

public:
    using value_type = Entry;
    using size_type = std::size_t;
    using iterator = Iterator<HashContainer, std::conditional_t<IS_SET, const Entry, Entry>>;
    using const_iterator = Iterator<const HashContainer, const Entry>;

    HashContainer() { m_allocator.setContainer(this); }
    explicit HashContainer(const Allocator& allocator) : m_allocator(allocator) { m_allocator.setContainer(this); }

    HashContainer(const HashContainer& other) : HashContainer() {
        clear(RELEASE_BUFFER);
        *this = other;
    }

    ~HashContainer() { release(buckets()); }

    HashContainer& operator=(const HashContainer& other) {
        if (this == &other)
            return *this;
        m_allocator = other.m_allocator;
        clear(KEEP_BUFFER);
        reserve(other.m_size);
        for (const Entry& entry : other)
            place(Entry(entry), other.m_size);
        return *this;
    }

    [[nodiscard]] iterator begin() { return {this, firstUsedFrom(0)}; }
    [[nodiscard]] const_iterator begin() const { return {this, firstUsedFrom(0)}; }
    [[nodiscard]] iterator end() { return {this, m_capacity}; }
    [[nodiscard]] const_iterator end() const { return {this, m_capacity}; }

    [[nodiscard]] iterator find(const Key& key) { return {this, indexOf(key, Hash::hash(key))}; }
    [[nodiscard]] const_iterator find(const Key& key) const { return {this, indexOf(key, Hash::hash(key))}; }
    [[nodiscard]] bool contains(const Key& key) const { return find(key) != end(); }

    /// Releases what the entry held at once. False when there was no entry.
    bool erase(const_iterator position) {
        if (position.m_index >= m_capacity || buckets()[position.m_index].state != State::USED)
            return false;
        --m_size;
        buckets()[position.m_index] = {Entry(), State::ERASED};
        return true;
    }

    bool erase(const Key& key) { return erase(find(key)); }

    /// RELEASE_BUFFER leaves one bucket.
    void clear(ClearPolicy policy = ADAPTIVE_SHRINK) {
        if (policy == RELEASE_BUFFER) {
            m_clearAverage = 0.0f;
            return release(replaceBuckets(1));
        }
        if (policy != KEEP_BUFFER) {
            m_clearAverage = nextClearAverage(m_clearAverage);
            if (m_clearAverage >= 1.0f && m_clearAverage < SHRINK_THRESHOLD * static_cast<double>(m_capacity))
                return release(replaceBuckets(static_cast<std::size_t>(m_clearAverage)));
        }
        m_size = 0;
        m_maxProbeLength = 0;
        for (Bucket& bucket : buckets())
            bucket = Bucket();
    }

    /// Spreads the entries over at least this many buckets.
    void rehash(std::size_t minNumBuckets) { rebuild(minNumBuckets, m_size); }

    void reserve(std::size_t numEntries) {
        const auto wanted = static_cast<double>(std::min(numEntries, MAX_CAPACITY));
        if (MAX_LOAD * static_cast<double>(m_capacity) < wanted)
            rehash(static_cast<std::size_t>(wanted / MAX_LOAD));
    }

protected:
    /// An entry that is there already keeps its key and takes the new value.
    iterator insertEntry(Entry&& entry) { return {this, place(std::move(entry), m_size + 1)}; }

private:
    static constexpr double MAX_LOAD = 0.8;
    static constexpr std::size_t MAX_CAPACITY = std::numeric_limits<std::int32_t>::max();

    /// How many positions a key tries before the table grows for its sake.
    static constexpr std::size_t NUM_PROBES = 11;

    static const Key& keyOf(const Entry& entry) {
        if constexpr (IS_SET)
            return entry;
        else
            return entry.key;
    }

    [[nodiscard]] std::span<Bucket> buckets() const { return {static_cast<Bucket*>(m_buffer), m_capacity}; }

    [[nodiscard]] std::size_t position(std::uint32_t hash, std::size_t probe) const {
        const std::size_t wanted = hash + probe * probe;
        if (m_reciprocalOf != m_capacity || wanted > std::numeric_limits<std::uint32_t>::max())
            return wanted % m_capacity;
        // The remainder from two multiplications, exact for 32-bit numbers: a division would cost more than the probe.
        const std::uint64_t fraction = m_reciprocal * wanted;
        return static_cast<std::size_t>((static_cast<unsigned __int128>(fraction) * m_capacity) >> 64);
    }

    /// Past this many probes the positions repeat.
    [[nodiscard]] std::size_t numDistinctProbes() const { return m_capacity / 2 + 1; }

    [[nodiscard]] std::size_t firstUsedFrom(std::size_t index) const {
        while (index < m_capacity && buckets()[index].state != State::USED)
            ++index;
        return index;
    }

    /// The capacity when the key is absent.
    [[nodiscard]] std::size_t indexOf(const Key& key, std::uint32_t hash) const {
        if (empty())
            return m_capacity;
        for (std::size_t probe = 0; probe <= m_maxProbeLength; ++probe) {
            const std::size_t index = position(hash, probe);
            const Bucket& bucket = buckets()[index];
            if (bucket.state == State::USED && Hash::equal(keyOf(bucket.entry), key))
                return index;
            if (bucket.state == State::EMPTY)
                break;
        }
        return m_capacity;
    }

    /// numDistinctProbes() when every position is taken.
    [[nodiscard]] std::size_t firstFreeProbe(std::uint32_t hash) const {
        std::size_t probe = 0;
        while (probe < numDistinctProbes() && buckets()[position(hash, probe)].state == State::USED)
            ++probe;
        return probe;
    }

    /// Whether more buckets may free one of the first positions of a key that finds `numTaken` of them in use.
    ///
    /// They cannot when that many keys share its very hash. Nor can they part a dense run of neighbouring hashes, which
    /// shows in a table that is crowded here though nearly empty.
    [[nodiscard]] bool growthMayHelp(std::uint32_t hash, std::size_t numTaken, std::size_t numEntries) const {
        constexpr std::size_t SMALL_TABLE = 1024;
        constexpr std::size_t MAX_BUCKETS_PER_ENTRY = 32; // Numbered names, such as "p1" to "p9999", take some 20.
        if (m_capacity > SMALL_TABLE + MAX_BUCKETS_PER_ENTRY * numEntries)
            return false;

        std::size_t numTwins = 0;
        for (std::size_t probe = 0; probe < numTaken && numTwins < NUM_PROBES; ++probe)
            numTwins += Hash::hash(keyOf(buckets()[position(hash, probe)].entry)) == hash;
        return numTwins < NUM_PROBES;
    }

    /// Returns the entry's bucket. `numEntries` is what the table will hold when the caller is done filling it.
    std::size_t place(Entry&& entry, std::size_t numEntries) {
        const std::uint32_t hash = Hash::hash(keyOf(entry));
        while (true) {
            if (m_size >= static_cast<std::size_t>(MAX_LOAD * static_cast<double>(m_capacity)))
                rebuild(2 * (m_capacity + 1), numEntries);

            if (const std::size_t index = indexOf(keyOf(entry), hash); index != m_capacity) {
                if constexpr (!IS_SET)
                    buckets()[index].entry.value = std::move(entry.value);
                return index;
            }

            const std::size_t probe = firstFreeProbe(hash);
            if (probe < numDistinctProbes() && (probe < NUM_PROBES || !growthMayHelp(hash, probe, numEntries)))
                return occupy(hash, probe, std::move(entry));
            rebuild(2 * m_capacity, numEntries);
        }
    }

    std::size_t occupy(std::uint32_t hash, std::size_t probe, Entry&& entry) {
        const std::size_t index = position(hash, probe);
        buckets()[index].entry = std::move(entry);
        buckets()[index].state = State::USED;
        m_maxProbeLength = std::max(m_maxProbeLength, static_cast<std::uint32_t>(probe));
        ++m_size;
        return index;
    }

    void rebuild(std::size_t minNumBuckets, std::size_t numEntries) {
        const std::span<Bucket> old = replaceBuckets(minNumBuckets);
        for (Bucket& bucket : old) {
            if (bucket.state == State::USED)
                place(std::move(bucket.entry), numEntries);
        }
        release(old);
    }

    /// Leaves the table empty. The caller releases the old buckets that it gets back.
    std::span<Bucket> replaceBuckets(std::size_t minNumBuckets) {
        VYR_ASSERT(minNumBuckets <= MAX_CAPACITY);
        const auto capacity = static_cast<std::size_t>(nextPrime(static_cast<std::int32_t>(minNumBuckets)));
        Bucket* fresh = allocateSlots<Bucket>(m_allocator, capacity);
        std::uninitialized_value_construct_n(fresh, capacity);

        const std::span<Bucket> old = buckets();
        m_buffer = fresh;
        m_capacity = capacity;
        m_reciprocal = ~std::uint64_t(0) / capacity + 1;
        m_reciprocalOf = capacity;
        m_size = 0;
        m_maxProbeLength = 0;
        return old;
    }

    void release(std::span<Bucket> old) {
        std::destroy(old.begin(), old.end());
        if (old.data())
            m_allocator.deallocateBytes(old.data(), old.size_bytes());
    }

    float m_clearAverage = 0.0f;
    std::uint32_t m_maxProbeLength = 0;
    std::uint64_t m_reciprocal = 0;
    std::size_t m_reciprocalOf = 0; ///< The capacity of the reciprocal, which an outside buffer does not change.
    [[no_unique_address]] Allocator m_allocator;
};

} // namespace vyr
