#pragma once

#include <vyrData/format/AbstractFormat.h>

namespace vyrData {

/// The format of a structure of which only the size is known, as in "GenericStruct:12 bytes". New elements are zeros.
///
/// Get one from getGenericStructFormat: the registry makes one of each size and owns it until the library shuts down.
class VYR_EXPORT GenericFormat : public AbstractFormat {
public:
    explicit GenericFormat(std::size_t size);

    void initializeElement(void* target, const void* source) const override { copyElements(target, source, 1); }
    void initializeElements(void* target, const void* source, std::size_t count) const override;
    void constructElement(void* element) const override { constructElements(element, 1); }
    void constructElements(void* elements, std::size_t count) const override;
    void destroyElement(void* /*element*/) const override {}
    void destroyElements(void* /*elements*/, std::size_t /*count*/) const override {}
    void copyElement(void* target, const void* source) const override { copyElements(target, source, 1); }
    void copyElements(void* target, const void* source, std::size_t count) const override;
    [[nodiscard]] bool isPlain() const override { return true; }
};

/// The one format of that size, which the registry makes on first use and owns.
[[nodiscard]] VYR_EXPORT const AbstractFormat* getGenericStructFormat(std::size_t size);

} // namespace vyrData
