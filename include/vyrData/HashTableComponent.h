#pragma once

#include <vyr/HashFunctions.h>
#include <vyr/Vector.h>
#include <vyr/object/Component.h>
#include <vyr/value/Value.h>
#include <vyrData/Buffer.h>
#include <vyrData/BufferProxyAllocator.h>
#include <vyrData/format/GenericFormat.h>

#include <cstdint>

namespace vyr {

/// A component whose hash table keeps its buckets in the Buffer "buckets", so that tasks can bind, mirror and read it
/// like any other buffer. Its values "numFilled" and "maxProbeLength" describe the table.
///
/// The library makes the table empty and changes neither its buckets nor its values: filling and reading them is the
/// business of the code that uses the buffer. A description makes one with
///
///     <HashTable name="contacts" keyType="Int:32bit" valueType="Real"/>
///
/// where the formats only set the size of a bucket, rounded up to 8 bytes.
class VYR_EXPORT AbstractHashTableComponent : public Component {
public:
    [[nodiscard]] static Model* ClassModel();

    /// Has neither buckets nor children yet.
    explicit AbstractHashTableComponent(const Name& name);

    /// Shares the buckets, and copies the values into its own.
    AbstractHashTableComponent(const AbstractHashTableComponent& other);
    AbstractHashTableComponent& operator=(const AbstractHashTableComponent& other);

    /// Null when there are none.
    [[nodiscard]] vyrData::Buffer* getBucketBuffer() const { return m_buckets.get(); }

    [[nodiscard]] Value<std::uint64_t>& getNumFilled() { return m_numFilled; }
    [[nodiscard]] Value<std::uint64_t>& getMaxProbeLength() { return m_maxProbeLength; }

    /// The loader of "HashTable" elements. The device is not used.
    [[nodiscard]] static AbstractHashTableComponent* load(TiXmlElement* element, Device* device);

protected:
    ~AbstractHashTableComponent() override;

    /// Makes the buckets and the values its children, in this order: "numFilled", "maxProbeLength", "buckets".
    void adoptChildren();

    ref_ptr<vyrData::Buffer> m_buckets;
    Val<std::uint64_t> m_numFilled{"numFilled", 0};
    Val<std::uint64_t> m_maxProbeLength{"maxProbeLength", 0};
};

/// The table of one kind of key and value, whose buckets are rows of `bucketSize` bytes.
template <typename Key, typename Mapped, typename Hash = DefaultHashFunctions>
class HashTableComponent : public AbstractHashTableComponent {
public:
    enum class State : std::uint32_t { EMPTY, ERASED, USED };

    struct Bucket {
        Key key;
        Mapped value;
        State state;
    };

    HashTableComponent(const Name& name, std::uint64_t bucketSize) : AbstractHashTableComponent(name) {
        m_buckets = new vyrData::Buffer("buckets", vyrData::getGenericStructFormat(bucketSize), nullptr);
        adoptChildren();
        m_bucketVector.allocator().setBuffer(m_buckets.get());
    }

    HashTableComponent(const HashTableComponent&) = delete;
    HashTableComponent& operator=(const HashTableComponent&) = delete;

protected:
    /// The vector gives its storage back and leaves the buffer as it goes.
    ~HashTableComponent() override { removeAllObjects(); }

private:
    Vector<Bucket, vyrData::BufferProxyAllocator> m_bucketVector;
};

} // namespace vyr
