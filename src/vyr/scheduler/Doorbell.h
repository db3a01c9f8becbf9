#pragma once

#include <vyr/scheduler/Thread.h>

#include "platform/Sleep.h"

namespace vyr {

/// How a thread is told to look again at whatever it waits for. No ring is lost, provided that the thread resets its
/// bell before it looks, and that the ringer makes its change before it rings.
///
/// The bells belong to the ids and not to the threads, so one may be rung while its thread is being taken down.
class alignas(64) Doorbell {
public:
    [[nodiscard]] static Doorbell& of(int threadId) {
        static constinit Doorbell s_bells[VYR_MAX_NUM_THREADS];
        return s_bells[threadId];
    }

    void ring() {
        if (m_state.exchange(RUNG, std::memory_order_acq_rel) == SLEEPING)
            platform::wakeSleepers(m_state);
    }

    // The rest is for the thread itself.

    void reset() { m_state.exchange(QUIET, std::memory_order_acq_rel); }
    [[nodiscard]] bool hasRung() const { return m_state.load(std::memory_order_relaxed) == RUNG; }

    void sleepUntilRung() {
        std::uint32_t quiet = QUIET;
        m_state.compare_exchange_strong(quiet, SLEEPING, std::memory_order_relaxed);
        while (!hasRung())
            platform::sleepWhile(m_state, SLEEPING);
    }

private:
    enum : std::uint32_t { QUIET, RUNG, SLEEPING };

    std::atomic<std::uint32_t> m_state = QUIET;
};

} // namespace vyr
