/*
 * Holds one value for each attribute that was asked for. A value is made on the first
 * getAttribute, in the attribute's default format and from its default value, and stays at the
 * same address until the destructor ends it.
 */
#include <vyrData/attribute/AttributeContainer.h>

#include <vyr/ByteAllocator.h>
#include <vyrData/attribute/Attribute.h>

#include <algorithm>

namespace vyrData {

namespace {

constexpr std::size_t ALIGNMENT = 16;

std::size_t blockSize(const AbstractFormat* format) {
    // At least one byte, also for a format of size zero. The destructor must give back the same
    // size, so both sides ask this function.
    return std::max<std::size_t>(format->getSize(), 1);
}

} // namespace

AttributeContainer::~AttributeContainer() {
    vyr::ByteAllocator allocator;
    for (const auto& [attribute, block] : m_values) {
        // The element goes before its block, since it may own memory that only its format knows
        // how to release.
        attribute->getDefaultFormat()->destroyElement(block);
        allocator.deallocateBytes(block, blockSize(attribute->getDefaultFormat()));
    }
}

bool AttributeContainer::hasAttribute(const Attribute* attribute) const {
    return m_values.find(attribute) != m_values.end();
}

void* AttributeContainer::getAttribute(const Attribute* attribute) {
    if (const auto found = m_values.find(attribute); found != m_values.end())
        return found->value;
    // The element is made by its format, so one that owns memory, such as a string, is a real copy.
    const AbstractFormat* format = attribute->getDefaultFormat();
    void* block = vyr::ByteAllocator().allocateBytes(blockSize(format), ALIGNMENT);
    const vyr::AbstractValue* initial = attribute->getDefaultValue();
    // A default in the same format is copied straight into the raw block. Otherwise the element
    // must be constructed first, because transform writes to an existing one.
    if (initial && initial->getFormat() == format && initial->ptr()) {
        format->initializeElement(block, initial->ptr());
    } else {
        format->constructElement(block);
        if (initial && initial->ptr())
            transform(block, format, initial->ptr(), initial->getFormat(), 1);
    }
    m_values.insert(attribute, block);
    return block;
}

// A const read can still add the value, so it is not free of changes to the table.
const void* AttributeContainer::getAttribute(const Attribute* attribute) const {
    return const_cast<AttributeContainer*>(this)->getAttribute(attribute);
}

} // namespace vyrData
