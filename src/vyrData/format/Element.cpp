/*
 * Holds one element of a format that is known only at run time, in the caller's room if it fits
 * there and otherwise in a heap block. The destructor destroys the element before the block is
 * released.
 */
#include <vyrData/format/Element.h>

#include <bit>
#include <stdexcept>

namespace vyrData {

Element::Element(const AbstractFormat* format, std::span<std::byte> room)
    : m_destroyer(format->isPlain() ? nullptr : format), m_element(room.data()) {
    // Must come before the alignment is worked out: a size of 0 would shift by 64 bits, which is
    // undefined.
    checkFormat(format);

    // A type's alignment divides its size.
    const std::size_t size = format->getSize();
    // The lowest set bit of the size: 24 gives 8, 12 gives 4.
    const std::size_t alignment = std::size_t(1) << std::countr_zero(size);

    std::size_t space = room.size();
    if (!std::align(alignment, size, m_element, space)) {
        m_heapBlock.reset(vyr::ByteAllocator().allocateBytes(size, alignment));
        m_element = m_heapBlock.get();
    }
    format->constructElement(m_element);
}

Element::~Element() {
    if (m_destroyer)
        m_destroyer->destroyElement(m_element);
}

void Element::checkFormat(const AbstractFormat* format) {
    if (format->getSize() == 0)
        throw std::runtime_error("The format '" + format->fullName() + "' has no elements");
}

void Element::Deallocate::operator()(void* block) const {
    vyr::ByteAllocator().deallocateBytes(block);
}

} // namespace vyrData
