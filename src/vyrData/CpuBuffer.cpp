/*
 * Keeps rows in a block of process memory and supplies the storage operations that DeviceBuffer
 * builds on. If the format is not plain and no container manages the block, this class constructs
 * and destroys elements for the whole capacity, not just for the rows in use; otherwise the block
 * is handled as raw bytes. When rows move to a new block as bytes, a count of moved rows records
 * that their lifetime went along, so that they are neither constructed nor destroyed twice. Blocks
 * replaced during a kernel overflow stay alive in a list until they are deleted by address or the
 * buffer goes.
 */
#include <vyrData/CpuBuffer.h>

#include <vyr/device/CpuDevice.h>
#include <vyr/value/AbstractValue.h>
#include <vyrData/Buffer.h>
#include <vyrData/format/AbstractFormat.h>

#include "vyrData/Rows.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vyrData {

namespace {

vyr::CpuDevice* orInstance(vyr::CpuDevice* device) {
    return device ? device : vyr::CpuDevice::instance();
}

// Without a device the type's default format applies, while a given device may choose its own.
const AbstractFormat* formatOn(const AbstractType* type, vyr::CpuDevice* device) {
    return device ? device->getTypeFormat(type) : type->getDefaultFormat();
}

} // namespace

CpuBuffer::CpuBuffer(const AbstractType* type, vyr::CpuDevice* device)
    : CpuBuffer(type, formatOn(type, device), device) {}

CpuBuffer::CpuBuffer(const AbstractType* type, const AbstractFormat* format, vyr::CpuDevice* device)
    : CpuBuffer(type, format, format->getDefaultValue(), orInstance(device)) {}

CpuBuffer::CpuBuffer(const AbstractType* type, const AbstractFormat* format, const vyr::AbstractValue* defaultValue,
                     vyr::CpuDevice* device)
    : DeviceBuffer(type, format, defaultValue ? defaultValue : format->getDefaultValue(), orInstance(device),
                   &CpuBuffer::initializeElements) {}

CpuBuffer::CpuBuffer(const AbstractFormat* format) : CpuBuffer(format->getType(), format, nullptr) {}

CpuBuffer::~CpuBuffer() {
    // The first rows of such a block may already live on in a newer one, so only the others are
    // destroyed.
    for (const OverflowBlock& overflow : m_overflowBlocks)
        releaseRows(overflow.block, overflow.rows, overflow.moved);
    releaseRows(m_data, capacity());
}

void* CpuBuffer::getElement(std::size_t index) const {
    return getElementOf(m_data, index);
}

// A container that manages the block looks after its elements itself, and doing it here as well
// would destroy them twice.
bool CpuBuffer::ownsElements() const {
    return !getFormat()->isPlain() && !m_containerManaged;
}

// Rows past the size normally hold nothing worth keeping. keepsAllRows marks the buffers where
// they do.
std::size_t CpuBuffer::rowsToKeep() const {
    return keepsAllRows() ? capacity() : size();
}

// Elements that are not owned here need no constructor or destructor calls from this class, so
// copying their bytes is enough. Owned ones must be relocatable.
bool CpuBuffer::movesRowsAsBytes() const {
    return !ownsElements() || getFormat()->isRelocatable();
}

// Before anything changes, so that the rows stay as they were.
void* CpuBuffer::allocateRows(std::size_t count, std::size_t moved) {
    const std::size_t rowBytes = getFormat()->getSize();
    if (!rows::fit(count, rowBytes))
        throw std::length_error(
            vyr::VyrString::format("%s: Can not hold %zu rows of %zu bytes", getPath().c_str(), count, rowBytes)
                .c_str());
    void* block = m_allocator.allocateBytes(count * rowBytes, ALIGNMENT);
    // The caller fills the rows below moved with living elements. For 16 rows of which 10 are
    // moved, just rows 10 to 15 are constructed.
    if (ownsElements() && count > moved)
        getFormat()->constructElements(getElementOf(block, moved), count - moved);
    return block;
}

// count has to be the number of rows the block was allocated with, as the size handed back to the
// allocator is worked out from it.
void CpuBuffer::releaseRows(void* block, std::size_t count, std::size_t moved) {
    if (!block)
        return;
    if (ownsElements() && count > moved)
        getFormat()->destroyElements(getElementOf(block, moved), count - moved);
    m_allocator.deallocateBytes(block, count * getFormat()->getSize());
}

void* CpuBuffer::getElementOf(void* block, std::size_t index) const {
    return static_cast<char*>(block) + index * getFormat()->getSize();
}

// Does not touch the capacity: capacity() has to give the old block's rows until that block is
// released. DeviceBuffer::reserve sets the new value afterwards.
void CpuBuffer::reallocate(std::size_t newCapacity, bool keep) {
    const std::size_t kept = keep && m_data ? std::min(rowsToKeep(), newCapacity) : 0;
    if (!movesRowsAsBytes()) {
        // These elements can not change their address as bytes, so the new block constructs all
        // its rows, the kept ones are assigned, and the old block destroys all of its own.
        void* block = allocateRows(newCapacity);
        if (kept > 0)
            getFormat()->copyElements(block, m_data, kept);
        releaseRows(std::exchange(m_data, block), capacity());
        return;
    }
    // The kept rows change hands as they are: the new block does not construct them, nor the old one destroy them.
    void* block = allocateRows(newCapacity, kept);
    if (kept > 0)
        std::memcpy(block, m_data, kept * getFormat()->getSize());
    releaseRows(std::exchange(m_data, block), capacity(), kept);
}

void CpuBuffer::swapImplementation(DeviceBuffer* other) {
    auto* cpu = static_cast<CpuBuffer*>(other);
    std::swap(m_data, cpu->m_data);
    // A block has to go back to the allocator it came from, so the allocators change places too.
    // DeviceBuffer::swap takes care of the capacity and size.
    m_allocator.swap(cpu->m_allocator);
}

void CpuBuffer::read(const void* source, std::size_t count, const AbstractFormat* sourceFormat) {
    resize(count, true);
    transform(m_data, getFormat(), source, sourceFormat, count);
}

// Grows like reallocate, but returns the old block still allocated, or null if there was none, so
// that its address stays valid until deleteOverflowBuffer is called with it.
void* CpuBuffer::kernelOverflowReallocation(std::size_t count, std::size_t /*unused*/) {
    const Buffer* owner = getAbstractBuffer();
    const std::size_t total = rows::times(count, owner ? owner->getElementArraySize() : 1);
    const std::size_t kept = m_data ? std::min(rowsToKeep(), total) : 0;
    const bool asBytes = movesRowsAsBytes();
    void* block = allocateRows(total, asBytes ? kept : 0);
    if (asBytes && kept > 0)
        std::memcpy(block, m_data, kept * getFormat()->getSize());
    else if (kept > 0)
        getFormat()->copyElements(block, m_data, kept);
    void* old = std::exchange(m_data, block);
    // capacity() still describes the old block here, so this has to come before setCapacity.
    if (old)
        m_overflowBlocks.push_back({old, capacity(), asBytes ? kept : 0});
    setCapacity(count);
    setSize(count);
    triggerBindingUpdates();
    return old;
}

void CpuBuffer::deleteOverflowBuffer(void* block) {
    const auto found = std::find_if(m_overflowBlocks.begin(), m_overflowBlocks.end(),
                                    [block](const OverflowBlock& overflow) { return overflow.block == block; });
    // Also covers the null that kernelOverflowReallocation returns when there was no old block, as
    // null is not put in the list.
    if (found == m_overflowBlocks.end())
        return;
    releaseRows(found->block, found->rows, found->moved);
    m_overflowBlocks.erase(found);
}

void CpuBuffer::initializeElements(DeviceBuffer* buffer, const vyr::IndexRangeT<std::size_t>& range) {
    auto* cpu = static_cast<CpuBuffer*>(buffer);
    const AbstractFormat* format = cpu->getFormat();
    void* first = cpu->getElement(range.begin());
    const vyr::AbstractValue* value = cpu->getDefaultValue();
    if (value->getFormat() != format) {
        const std::size_t size = format->getSize();
        // The default is a single element in its own format, so each row is converted from it
        // separately.
        for (std::size_t i = 0; i < range.size(); ++i)
            transform(static_cast<char*>(first) + i * size, format, value->ptr(), value->getFormat(), 1);
        return;
    }
    // Owned rows have held living elements since allocateRows, and these must end before the
    // format fills the memory anew.
    if (cpu->ownsElements())
        format->destroyElements(first, range.size());
    format->initializeElements(first, value->ptr(), range.size());
}

// Forgets the block without freeing it, so the caller has to take the pointer and the capacity
// beforehand, as BufferProxyAllocator::allocateBytes does.
void CpuBuffer::detachStorage() {
    m_data = nullptr;
    setCapacity(0);
    setSize(0);
}

} // namespace vyrData
