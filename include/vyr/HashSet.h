#pragma once

#include <vyr/HashContainer.h>

namespace vyr {

/// A set of keys, which need a default constructor. HashContainer has the other operations.
template <typename Key, typename Hash = DefaultHashFunctions, typename Allocator = ByteAllocator>
class HashSet : public HashContainer<Key, Key, Hash, Allocator> {
    using Base = HashContainer<Key, Key, Hash, Allocator>;

public:
    using Base::Base;

    /// An equal key that is there already stays.
    typename Base::iterator insert(Key key) { return this->insertEntry(std::move(key)); }
};

} // namespace vyr
