/*
 * Copies rows between two DeviceBuffers of one type and converts format and byte order where they
 * differ. transfer starts the copy and postTransfer completes it, so both are called in turn, with
 * the buffers left connected as they are in between. Rows that need no change go straight from or
 * to CPU memory; others pass through staging blocks, which are kept for later transfers. What
 * transfer notes about the count, the target index and the chosen path tells postTransfer what is
 * left to do.
 */
#include <vyrData/Channel.h>

#include <vyr/ByteAllocator.h>
#include <vyr/Fatal.h>
#include <vyr/device/CpuDevice.h>
#include <vyrData/CpuBuffer.h>
#include <vyrData/format/AbstractFormat.h>

#include <stdexcept>

namespace vyrData {

namespace {

constexpr std::size_t STAGING_ALIGNMENT = CpuBuffer::ALIGNMENT;

bool isOnCpu(const DeviceBuffer* buffer) {
    return buffer->getDevice() == vyr::CpuDevice::instance();
}

/// Whether the rows lie on their device in another byte order than this process's.
bool isForeignOrder(const DeviceBuffer* buffer) {
    return buffer->getDevice()->getByteOrder() != vyr::CpuDevice::instance()->getByteOrder();
}

// The cast is unchecked, so callers test isOnCpu first.
void* rowOf(DeviceBuffer* buffer, std::size_t index) {
    return static_cast<CpuBuffer*>(buffer)->getElement(index);
}

void refuseSwap(const DeviceBuffer* buffer) {
    if (isForeignOrder(buffer) && !buffer->getFormat()->getByteSwapFunction())
        throw std::runtime_error("Can not change the byte order of '" + buffer->getFormat()->fullName() +
                                 "' for device '" + buffer->getDevice()->getName().str() + "'");
}

} // namespace

// Returns the present block if it has the same format and enough room: 50 rows after 100 get the
// same memory with its contents. Any other request frees the block and loses them.
void* Channel::Staging::reserve(const AbstractFormat* format, std::size_t count) {
    if (m_format == format && m_capacity >= count)
        return m_block;
    release();
    vyr::ByteAllocator allocator;
    m_block = allocator.allocateBytes(count * format->getSize(), STAGING_ALIGNMENT);
    // Other formats need living elements before rows can be assigned to them. release destroys the
    // same number, which is why it goes by m_capacity and not by the rows last used.
    if (!format->isPlain())
        format->constructElements(m_block, count);
    m_capacity = count;
    m_format = format;
    return m_block;
}

void Channel::Staging::release() {
    if (!m_block)
        return;
    if (!m_format->isPlain())
        m_format->destroyElements(m_block, m_capacity);
    vyr::ByteAllocator().deallocateBytes(m_block, m_capacity * m_format->getSize());
    m_block = nullptr;
    m_capacity = 0;
    m_format = nullptr;
}

Channel::Channel(DeviceBuffer* target, DeviceBuffer* source) : m_target(target), m_source(source) {
    VYR_ASSERT(target->getType() == source->getType(), "Channels can only connect two buffers of the same type");
}

Channel::~Channel() = default;

void Channel::connect(DeviceBuffer* target, DeviceBuffer* source) {
    m_target = target;
    m_source = source;
}

void Channel::flip() {
    std::swap(m_target, m_source);
}

// Returns the device's tag, or null if there are no rows to copy. postTransfer reads the staging
// block, so a transfer that does not block has to be complete before it is called.
vyr::SyncTag* Channel::transfer(std::size_t targetIndex, std::size_t sourceIndex, std::size_t count, bool blocking) {
    m_inTransfer = true;
    m_count = count;
    m_targetIndex = targetIndex;
    m_direct = true;
    if (count == 0)
        return nullptr;
    DeviceBuffer* target = m_target;
    DeviceBuffer* source = m_source;
    const bool sameFormat = target->getFormat() == source->getFormat();
    const bool sameOrder = target->getDevice()->getByteOrder() == source->getDevice()->getByteOrder();
    // Rows are converted in this process's byte order; rows of one format and order are only copied.
    m_swap = !(sameFormat && sameOrder);
    // Checked before the target grows, so that a refused transfer leaves both buffers as they
    // were.
    if (m_swap) {
        refuseSwap(target);
        refuseSwap(source);
    }
    // The target grows but does not shrink: 10 rows at index 95 of 100 make it 105 rows long, and
    // at index 0 it keeps its 100.
    if (targetIndex + count > target->size())
        target->resize(targetIndex + count, true);

    if (sameFormat && sameOrder) {
        if (isOnCpu(target))
            return source->getDevice()->receiveData(rowOf(target, targetIndex), source, sourceIndex, count, blocking);
        if (isOnCpu(source))
            return target->getDevice()->sendData(rowOf(source, sourceIndex), target, targetIndex, count, blocking);
    }

    // Rows that start on the CPU can be converted before they are sent, which leaves postTransfer
    // nothing to do.
    if (isOnCpu(source)) {
        void* staged = m_staging.reserve(target->getFormat(), count);
        transform(staged, target->getFormat(), rowOf(source, sourceIndex), source->getFormat(), count);
        swapFromHost(target, staged, count);
        return target->getDevice()->sendData(staged, target, targetIndex, count, blocking);
    }
    // The rows first have to arrive in this process. That holds for a conversion towards the CPU
    // and also for two other devices, even if their formats agree.
    m_direct = false;
    void* staged = m_staging.reserve(source->getFormat(), count);
    return source->getDevice()->receiveData(staged, source, sourceIndex, count, blocking);
}

// Serves both directions, since swapping is its own inverse: rows bound for a foreign device get
// its order, and rows received from one get this process's.
void Channel::swapFromHost(const DeviceBuffer* buffer, void* elements, std::size_t count) const {
    if (m_swap && isForeignOrder(buffer))
        buffer->getFormat()->swapByteOrder(elements, elements, count);
}

void Channel::postTransfer() {
    m_inTransfer = false;
    if (m_count == 0 || m_direct)
        return;
    DeviceBuffer* target = m_target;
    const DeviceBuffer* source = m_source;
    // The format and count are those of transfer, so this finds the block with the received rows
    // and does not allocate.
    void* staged = m_staging.reserve(source->getFormat(), m_count);
    swapFromHost(source, staged, m_count);
    if (isOnCpu(target)) {
        transform(rowOf(target, m_targetIndex), target->getFormat(), staged, source->getFormat(), m_count);
        return;
    }
    void* converted = staged;
    if (target->getFormat() != source->getFormat()) {
        converted = m_targetStaging.reserve(target->getFormat(), m_count);
        transform(converted, target->getFormat(), staged, source->getFormat(), m_count);
    }
    // Two devices that share a foreign order but differ in format have their rows swapped on
    // arrival, converted, and swapped back here.
    swapFromHost(target, converted, m_count);
    target->getDevice()->sendData(converted, target, m_targetIndex, m_count, true);
}

} // namespace vyrData
