/*
 * Serves containers from one buffer by raising a top mark, replaces a buffer that is too small by
 * a larger one while keeping the old one so that blocks in it stay valid, and starts again from
 * zero once the last registered container is gone.
 */
#include <vyr/scheduler/ScratchPad.h>

#include <vyr/scheduler/Thread.h>

#include <limits>

namespace vyr {

namespace {

constexpr std::size_t PAD_ALIGNMENT = 64;

} // namespace

ScratchPad::~ScratchPad() {
    freeOutgrownMemory();
    ByteAllocator().deallocateBytes(m_memory, m_capacity);
}

void* ScratchPad::allocate(std::size_t size, std::size_t alignment) {
    VYR_ASSERT(size <= std::numeric_limits<std::size_t>::max() / 4, "The scratch pad cannot hold %zu bytes!", size);
    while (true) {
        void* block = m_memory + m_top;
        std::size_t room = m_capacity - m_top;
        if (std::align(alignment, size, block, room)) {
            m_top = m_capacity - room + size;
            return block;
        }

        // The top stays where it is, so that the pad ends up large enough for all that is in use now.
        if (m_memory)
            m_outgrownMemory.push_back(m_memory);
        m_capacity += size;
        // With 100 bytes requested from an empty pad at alignment 16, the capacity becomes 100 and
        // then 150; at alignment 256 it becomes 406, which leaves room to align the block.
        m_capacity += m_capacity / 2 + (m_capacity < alignment ? alignment : 0);
        m_memory = static_cast<std::byte*>(ByteAllocator().allocateBytes(m_capacity, PAD_ALIGNMENT));
    }
}

void ScratchPad::deallocate(void* block, std::size_t size) {
    // Only the topmost block is given back; others, and those in an outgrown buffer, wait for the
    // reset.
    if (size <= m_top && block == m_memory + (m_top - size))
        m_top -= size;
}

void ScratchPad::unregisterContainer() {
    if (--m_numContainers > 0)
        return;
    m_top = 0;
    freeOutgrownMemory();
}

void ScratchPad::freeOutgrownMemory() {
    for (std::byte* memory : m_outgrownMemory)
        ByteAllocator().deallocateBytes(memory);
    m_outgrownMemory.clear(Container::KEEP_BUFFER);
}

void ScratchPadAllocator::setContainer(Container* /*container*/) {
    m_pad = &Thread::getCurrentThread()->m_scratchPad;
    m_pad->registerContainer();
}

} // namespace vyr
