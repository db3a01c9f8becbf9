#pragma once

#include <atomic>
#include <thread>

namespace vyr {

/// Busy-waits until `isDone()`. After a while it yields between tries, so that the thread being waited for gets a core
/// even when there are more threads than cores.
template <typename Predicate>
void spinUntil(Predicate isDone) {
    constexpr int NUM_PAUSES = 64;
    for (int numPauses = 0; !isDone();) {
        if (numPauses < NUM_PAUSES) {
            ++numPauses;
            __builtin_ia32_pause();
        } else {
            std::this_thread::yield();
        }
    }
}

/// The word behind the spin forms of the locks. It needs neither construction nor destruction at run time, so it can
/// guard static data however early or late that is used.
class SpinLock {
public:
    void lock() {
        if (!trylock())
            spinUntil([this] { return !isLocked() && trylock(); });
    }

    void unlock() { m_isLocked.store(false, std::memory_order_release); }
    [[nodiscard]] bool trylock() { return !m_isLocked.exchange(true, std::memory_order_acquire); }
    [[nodiscard]] bool isLocked() const { return m_isLocked.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_isLocked = false;
};

} // namespace vyr
