#pragma once

#include <vyr/SpinLock.h>

#include <atomic>
#include <mutex>

namespace vyr {

/// Where a singleton's instance() keeps its object. Declare it `constinit`, and it works at any time and on any thread.
template <typename T>
class InstanceSlot {
public:
    /// Only one thread runs `create`, which must not ask for this same instance.
    template <typename Factory>
    T* get(Factory create) {
        if (T* instance = m_instance.load(std::memory_order_acquire))
            return instance;
        const std::lock_guard guard(m_creationLock);
        if (!m_instance.load(std::memory_order_relaxed))
            m_instance.store(create(), std::memory_order_release);
        return m_instance.load(std::memory_order_relaxed);
    }

    /// For shutdown() and for the destructor, which may come without it. Copies and successors are not affected.
    void forget(T* instance) { m_instance.compare_exchange_strong(instance, nullptr, std::memory_order_acq_rel); }

    /// Empties the slot, and returns what it held.
    T* take() { return m_instance.exchange(nullptr, std::memory_order_acq_rel); }

private:
    std::atomic<T*> m_instance = nullptr;
    SpinLock m_creationLock;
};

} // namespace vyr
