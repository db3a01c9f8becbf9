/*
 * Treats an element as a run of bytes of a given size, without calling any type's constructor. New
 * elements are zeroed, and initialization repeats a single source element through copyElements.
 */
#include <vyrData/format/GenericFormat.h>

#include <algorithm>

namespace vyrData {

GenericFormat::GenericFormat(std::size_t size)
    : AbstractFormat("GenericStruct", vyr::VyrString::format("%zu bytes", size), "", size, nullptr, nullptr, false) {}

void GenericFormat::initializeElements(void* target, const void* source, std::size_t count) const {
    // The source does not advance: with a size of 12, i = 2 writes the same 12 bytes at offset 24.
    for (std::size_t i = 0; i < count; ++i)
        copyElements(static_cast<std::byte*>(target) + i * getSize(), source, 1);
}

void GenericFormat::constructElements(void* elements, std::size_t count) const {
    std::fill_n(static_cast<std::byte*>(elements), count * getSize(), std::byte());
}

void GenericFormat::copyElements(void* target, const void* source, std::size_t count) const {
    if (target != source)
        std::copy_n(static_cast<const std::byte*>(source), count * getSize(), static_cast<std::byte*>(target));
}

} // namespace vyrData
