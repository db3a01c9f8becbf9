#pragma once

#include <vyr/AbstractMemoryPool.h>
#include <vyr/BatchAllocator.h>

#include <memory>
#include <unordered_set>
#include <utility>

namespace vyr {

/// Hands out objects of one type from chunks, and reuses the slots that come back. It does not lock.
template <typename T>
class MemoryPool : public AbstractMemoryPool, public BatchAllocator {
    static_assert(sizeof(T) % sizeof(void*) == 0 && alignof(T) <= 128, "slots lie side by side, and can hold a link");

public:
    MemoryPool() : BatchAllocator("MemoryPool", FIRST_CHUNK_SLOTS * sizeof(T)) {}
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;
    ~MemoryPool() override { destroyLiveObjects(); }

    /// A default object, which the pool destroys unless its slot is given back first.
    [[nodiscard]] T* allocateObject() {
        void* slot = m_freeList ? std::exchange(m_freeList, m_freeList->next) : allocate(sizeof(T), alignof(T));
        ++m_numObjects;
        try {
            return new (slot) T();
        } catch (...) {
            deallocateObject(slot);
            throw;
        }
    }

    /// Takes back the slot of an object that the caller has destroyed.
    void deallocateObject(void* object) override {
        m_freeList = new (object) FreeSlot{m_freeList};
        --m_numObjects;
    }

    [[nodiscard]] std::size_t getNumObjects() const { return m_numObjects; }

    /// Destroys the objects that are still out.
    void clear() {
        destroyLiveObjects();
        m_freeList = nullptr;
        m_numObjects = 0;
        BatchAllocator::clear();
    }

private:
    static constexpr std::size_t FIRST_CHUNK_SLOTS = 64;

    struct FreeSlot {
        FreeSlot* next;
    };

    void destroyLiveObjects() {
        std::unordered_set<const void*> freeSlots;
        for (const FreeSlot* slot = m_freeList; slot; slot = slot->next)
            freeSlots.insert(slot);

        for (const Chunk* chunk = m_chunks; chunk; chunk = chunk->next) {
            for (void* slot = chunk->begin; slot != chunk->current; slot = static_cast<T*>(slot) + 1) {
                if (!freeSlots.contains(slot))
                    std::destroy_at(static_cast<T*>(slot));
            }
        }
    }

    FreeSlot* m_freeList = nullptr;
    std::size_t m_numObjects = 0;
};

} // namespace vyr
