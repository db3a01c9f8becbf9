/*
 * Holds threads until the expected number has arrived, then lets them go and starts over. The lock
 * type given at construction decides between an OpenThreads barrier and spinning on one atomic
 * word.
 */
#include <vyr/Barrier.h>

#include <vyr/SpinLock.h>

#include <OpenThreads/Barrier>

namespace vyr {

Barrier::Barrier(LockType type, int numThreads)
    : m_numThreads(numThreads),
      m_platformBarrier(type == LockType::PLATFORM ? std::make_unique<OpenThreads::Barrier>(numThreads) : nullptr) {}

Barrier::Barrier(const Barrier& other)
    : Barrier(other.m_platformBarrier ? LockType::PLATFORM : LockType::SPIN, other.m_numThreads) {}

Barrier::~Barrier() = default;

void Barrier::block(int numThreads) {
    const int expected = numThreads != 0 ? numThreads : m_numThreads;
    if (expected <= 1)
        return;
    if (m_platformBarrier)
        return m_platformBarrier->block(static_cast<unsigned>(expected));
    spin(static_cast<std::uint32_t>(expected));
}

// The last to arrive opens the next round in the same step, so no arrival is counted into a round that is over.
void Barrier::spin(std::uint32_t numThreads) {
    constexpr std::uint64_t ROUND = std::uint64_t(1) << 32;
    std::uint64_t before = m_state.load(std::memory_order_relaxed);
    std::uint64_t after = 0;
    do {
        // The low 32 bits count arrivals, the high ones rounds. With three threads the state goes
        // 0, 1, 2, then ROUND: the last arrival clears the count and raises the round in one
        // exchange.
        const bool isLast = before % ROUND + 1 >= numThreads;
        after = isLast ? (before / ROUND + 1) * ROUND : before + 1;
    } while (!m_state.compare_exchange_weak(before, after, std::memory_order_acq_rel, std::memory_order_relaxed));

    // The others watch the round, not the count, which arrivals for the next round may already
    // have raised.
    if (after % ROUND != 0)
        spinUntil([&] { return m_state.load(std::memory_order_acquire) / ROUND != before / ROUND; });
}

} // namespace vyr
