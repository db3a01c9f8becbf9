/*
 * Keeps a view of a range of a CpuBuffer's rows, with the first row's address cached in m_data;
 * changes of buffer or range end in sync, which works it out anew.
 */
#include <vyrData/Array.h>

#include <vyrData/CpuBuffer.h>
#include <vyrData/format/AbstractFormat.h>

namespace vyrData {

// The range counts from the parent's start: 2 to 5 within a parent of 10 to 20 becomes 12 to 15.
AbstractArray::AbstractArray(const AbstractArray& parent, Range range)
    : m_buffer(parent.m_buffer), m_range(parent.m_range.begin() + range.begin(), parent.m_range.begin() + range.end()) {
    sync();
}

void AbstractArray::setBuffer(CpuBuffer* buffer) {
    setBuffer(buffer, Range(0, buffer ? static_cast<unsigned int>(buffer->size()) : 0));
}

void AbstractArray::setBuffer(CpuBuffer* buffer, Range range) {
    m_buffer = buffer;
    setRange(range);
}

void AbstractArray::setRange(Range range) {
    m_range = range;
    sync();
}

void AbstractArray::setRange(std::size_t begin, std::size_t end) {
    setRange(Range(static_cast<unsigned int>(begin), static_cast<unsigned int>(end)));
}

void AbstractArray::sync() {
    m_data = m_buffer && m_buffer->ptr() ? m_buffer->getElement(m_range.begin()) : nullptr;
}

} // namespace vyrData
