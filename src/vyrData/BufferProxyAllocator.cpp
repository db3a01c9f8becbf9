#include <vyrData/BufferProxyAllocator.h>

#include <vyrData/Buffer.h>

#include <algorithm>

namespace vyrData {

BufferProxyAllocator::BufferProxyAllocator(Buffer* buffer) : m_buffer(buffer) {}

/// The block that the other one waits to free stays its own.
BufferProxyAllocator::BufferProxyAllocator(const BufferProxyAllocator& other)
    : m_buffer(other.m_buffer), m_container(other.m_container) {}

BufferProxyAllocator::~BufferProxyAllocator() {
    if (m_container && m_buffer)
        m_buffer->unregisterSharedContainer(m_container);
}

/// The Buffer left behind forgets the container, which would otherwise follow its rows, and be emptied when it goes.
void BufferProxyAllocator::setBuffer(Buffer* buffer) {
    if (m_container && m_buffer)
        m_buffer->unregisterSharedContainer(m_container);
    m_buffer = buffer;
    if (m_container && m_buffer)
        m_buffer->registerSharedContainer(m_container);
}

void BufferProxyAllocator::setContainer(vyr::Container* container) {
    m_container = container;
    if (m_buffer)
        m_buffer->registerSharedContainer(container);
}

void* BufferProxyAllocator::allocateBytes(std::size_t bytes, std::size_t /*alignment*/) {
    CpuBuffer* cpu = m_buffer->getCpuBuffer();
    const std::size_t rowSize = m_buffer->getFormat()->getSize();
    const std::size_t rows = (bytes + rowSize - 1) / rowSize;
    // The container moves its elements out of the old block after this returns, and then deallocates it.
    void* const containerBlock = m_container ? const_cast<void*>(m_container->ptr()) : nullptr;
    const std::size_t containerSize = m_container ? m_container->size() : 0;
    const std::size_t containerCapacity = m_container ? m_container->capacity() : 0;
    const std::size_t size = cpu->size();
    void* const block = cpu->ptr();
    const std::size_t blockBytes = cpu->capacity() * rowSize;
    cpu->detachStorage();
    // A container that has let go of the block will not free it.
    if (!m_container || block == containerBlock)
        m_releasedBlock = block;
    else
        cpu->m_allocator.deallocateBytes(block, blockBytes);
    if (rows >= m_buffer->capacity())
        m_buffer->setCapacity(rows);
    // The container takes the Buffer's capacity again at its next change, so a smaller request gets no less.
    cpu->reserve(std::max(rows, m_buffer->capacity()));
    cpu->setSize(std::min(size, cpu->capacity()));
    if (m_container)
        m_container->shareBuffer(containerBlock, containerSize, containerCapacity);
    return cpu->ptr();
}

void BufferProxyAllocator::deallocateBytes(void* block, std::size_t bytes) {
    if (!block || block != m_releasedBlock)
        return;
    m_buffer->getCpuBuffer()->m_allocator.deallocateBytes(block, bytes);
    m_releasedBlock = nullptr;
}

void BufferProxyAllocator::commit() {
    CpuBuffer* cpu = m_buffer->getCpuBuffer();
    cpu->setSize(m_container->size());
    cpu->setCapacity(m_container->capacity());
    m_buffer->m_initialize = true;
    m_buffer->m_explicitInitialize = true;
    m_buffer->setNumElements(m_container->size());
    cpu->commit();
}

void BufferProxyAllocator::update() const {
    m_buffer->getCpuBuffer()->update();
}

} // namespace vyrData
