#pragma once

#include <vyr/HashContainer.h>

namespace vyr {

/// What walking a HashTable yields. The key must be left as it is.
template <typename Key, typename Value>
struct HashTableEntry {
    Key key;
    Value value;
};

/// Maps keys to values. Both need a default constructor. HashContainer has the other operations.
///
///     table.insert("mass", 2.0);
///     if (auto found = table.find("mass"); found != table.end())
///         use(found->value);
///     for (const auto& [key, value] : table) ...
template <typename Key, typename Value, typename Hash = DefaultHashFunctions, typename Allocator = ByteAllocator>
class HashTable : public HashContainer<Key, HashTableEntry<Key, Value>, Hash, Allocator> {
    using Base = HashContainer<Key, HashTableEntry<Key, Value>, Hash, Allocator>;

public:
    using Base::Base;

    /// Adds the entry, or replaces the value of a key that is there already.
    typename Base::iterator insert(Key key, Value value) {
        return this->insertEntry({std::move(key), std::move(value)});
    }
};

} // namespace vyr
