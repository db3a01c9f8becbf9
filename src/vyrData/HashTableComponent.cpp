/*
 * Provides the common base of hash tables as a component that can be declared in XML. Loading
 * turns the sizes of the key and value formats into a bucket size and creates the table with it.
 * The two counters and the buckets are members that are also registered as child objects, so
 * copying, assigning and destroying each have to put the child list in order.
 */
#include <vyrData/HashTableComponent.h>

#include <vyr/Initializer.h>
#include <vyr/object/Model.h>
#include <vyr/object/XmlError.h>
#include <vyr/object/XmlLoaderRegistrator.h>

#include "vyr/object/Descriptions.h"

namespace vyr {

namespace {

const InitializerRegistrator s_model(&AbstractHashTableComponent::ClassModel);
const XmlLoaderRegistrator s_loader("HashTable", &AbstractHashTableComponent::load);

/// A key, a value and a state of 4 bytes, in 8-byte steps.
std::uint64_t bucketSizeOf(std::size_t keySize, std::size_t valueSize) {
    constexpr std::size_t STATE_SIZE = 4;
    constexpr std::size_t STEP = 8;
    // Rounds up to the next multiple of 8: a key and a value of 4 bytes each make 12 with the
    // state and give 16, and two of 8 bytes make 20 and give 24.
    return (keySize + valueSize + STATE_SIZE + STEP - 1) / STEP * STEP;
}

const vyrData::AbstractFormat* requireFormat(TiXmlElement* element, const char* name) {
    const vyrData::AbstractFormat* format = vyrData::getFormat(name);
    if (!format)
        VYR_XML_ERROR(element, "No format with name '%s'", name);
    return format;
}

} // namespace

Model* AbstractHashTableComponent::ClassModel() {
    static Model* const s_classModel = createBuiltinModel("HashTable", Component::ClassModel());
    return s_classModel;
}

AbstractHashTableComponent::AbstractHashTableComponent(const Name& name) : Component(name, ClassModel()) {}

AbstractHashTableComponent::AbstractHashTableComponent(const AbstractHashTableComponent& other)
    : Component(other), m_buckets(other.m_buckets) {
    // The counters belong to each table, so just their values are carried over.
    m_numFilled.set(other.m_numFilled.get());
    m_maxProbeLength.set(other.m_maxProbeLength.get());
    adoptChildren();
}

AbstractHashTableComponent& AbstractHashTableComponent::operator=(const AbstractHashTableComponent& other) {
    // Assigning a table to itself would otherwise rebuild its child list for nothing.
    if (this == &other)
        return *this;
    Component::operator=(other);
    m_buckets = other.m_buckets;
    m_numFilled.set(other.m_numFilled.get());
    m_maxProbeLength.set(other.m_maxProbeLength.get());
    // Has to come last, since it registers the buckets that were assigned above.
    adoptChildren();
    return *this;
}

AbstractHashTableComponent::~AbstractHashTableComponent() {
    // The members die before the Component base does, so the child list has to let go of them
    // first or it would be left with dangling pointers.
    removeAllObjects();
}

/// The children a copy shares are the other table's: its values would die with it.
void AbstractHashTableComponent::adoptChildren() {
    removeAllObjects();
    addObject(&m_numFilled);
    addObject(&m_maxProbeLength);
    addObject(m_buckets.get());
}

AbstractHashTableComponent* AbstractHashTableComponent::load(TiXmlElement* element, Device* /*device*/) {
    const char* name = requireAttribute(element, "name", "Must specify a name for the hash table!");
    const char* keyType = requireAttribute(element, "keyType", "Must specify a key type for the hash table!");
    const char* valueType = requireAttribute(element, "valueType", "Must specify a value type for the hash table!");
    const std::size_t keySize = requireFormat(element, keyType)->getSize();
    const std::size_t valueSize = requireFormat(element, valueType)->getSize();
    // The template arguments are the same for each loaded table. The declared key and value types
    // enter through the bucket size alone.
    return new HashTableComponent<int, int>(Name(name), bucketSizeOf(keySize, valueSize));
}

} // namespace vyr
