#pragma once

#include <vyr/Vector.h>

#include <cstddef>

namespace vyr {

/// A thread's stack of temporary memory, which the Thread owns. See ScratchPadAllocator.
class VYR_EXPORT ScratchPad {
public:
    ScratchPad() = default;
    ScratchPad(const ScratchPad&) = delete;
    ScratchPad& operator=(const ScratchPad&) = delete;
    ~ScratchPad();

    /// A pad that is too small grows to one and a half times its size and the request. Blocks stay where they are.
    [[nodiscard]] void* allocate(std::size_t size, std::size_t alignment);

    /// Only the topmost block becomes free at once.
    void deallocate(void* block, std::size_t size);

    /// The whole pad becomes free when its last container has left.
    void registerContainer() { ++m_numContainers; }
    void unregisterContainer();

    [[nodiscard]] std::size_t capacity() const { return m_capacity; }

private:
    void freeOutgrownMemory();

    std::byte* m_memory = nullptr;
    std::size_t m_capacity = 0;
    std::size_t m_top = 0;
    std::size_t m_numContainers = 0;
    VectorPOD<std::byte*> m_outgrownMemory; ///< Containers may still have their elements there.
};

/// Gives a short-lived container its storage from the calling thread's scratch pad, without a lock or, once the pad has
/// grown to its working size, a call to the heap. The container must stay on that thread.
///
///     Vector<Vec3, ScratchPadAllocator> neighbours;
class VYR_EXPORT ScratchPadAllocator {
public:
    ScratchPadAllocator() = default;

    // An allocator serves one container, so there is nothing to copy.
    ScratchPadAllocator(const ScratchPadAllocator& /*other*/) {}
    ScratchPadAllocator& operator=(const ScratchPadAllocator& /*other*/) { return *this; }

    ~ScratchPadAllocator() {
        if (m_pad)
            m_pad->unregisterContainer();
    }

    void setContainer(Container* container);

    [[nodiscard]] void* allocateBytes(std::size_t size, std::size_t alignment) {
        return m_pad->allocate(size, alignment);
    }
    void deallocateBytes(void* block, std::size_t size) { m_pad->deallocate(block, size); }

private:
    ScratchPad* m_pad = nullptr;
};

} // namespace vyr
