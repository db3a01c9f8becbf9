#pragma once

#include <vyr/HashTable.h>

namespace vyrData {

class Attribute;

/// Values of attributes that an object holds for itself, such as a storage's or a thread's, made on first access.
///
/// Each value starts as a copy of its attribute's default value, and lives in the attribute's format until the
/// container dies. Nothing here locks.
class VYR_EXPORT AttributeContainer {
public:
    AttributeContainer() = default;
    AttributeContainer(const AttributeContainer&) = delete;
    AttributeContainer& operator=(const AttributeContainer&) = delete;
    ~AttributeContainer();

    [[nodiscard]] bool hasAttribute(const Attribute* attribute) const;

    /// The element, in the attribute's format. The const form creates it too.
    [[nodiscard]] void* getAttribute(const Attribute* attribute);
    [[nodiscard]] const void* getAttribute(const Attribute* attribute) const;

private:
    mutable vyr::HashTable<const Attribute*, void*> m_values;
};

} // namespace vyrData
