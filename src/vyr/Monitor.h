#pragma once

#include <vyr/Fatal.h>

#include <OpenThreads/Condition>
#include <OpenThreads/Mutex>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>

namespace vyr {

inline void checkMutexResult(int result) {
    if (result != 0)
        VYR_ABORT("Unknown mutex error!");
}

inline void checkConditionResult(int result) {
    if (result != 0)
        VYR_ABORT("Unknown condition error!");
}

/// A platform mutex with a condition: what every wait that sleeps is made of.
///
/// The waits and wakeAll() are called with the monitor locked. The waits go by their predicate alone, so a spurious
/// wake-up does not end them.
class Monitor {
public:
    /// Waits until the sleepers, who must have been woken, are out.
    ~Monitor() {
        const std::lock_guard guard(*this);
        while (m_numSleepers != 0)
            checkConditionResult(m_condition.wait(&m_mutex));
    }

    void lock() { checkMutexResult(m_mutex.lock()); }
    void unlock() { checkMutexResult(m_mutex.unlock()); }
    void wakeAll() { checkConditionResult(m_condition.broadcast()); }

    template <typename Predicate>
    void waitUntil(Predicate isDone) {
        const Sleeper sleeper(*this);
        while (!isDone())
            checkConditionResult(m_condition.wait(&m_mutex));
    }

    /// False when the time ran out.
    template <typename Predicate>
    bool waitUntil(Predicate isDone, unsigned long milliseconds) {
        using namespace std::chrono;
        constexpr unsigned long LONGEST_SLEEP = 3'600'000; // Keeps the platform's deadline from overflowing.

        const Sleeper sleeper(*this);
        const auto start = steady_clock::now();
        while (!isDone()) {
            const unsigned long elapsed =
                floor<duration<unsigned long, std::milli>>(steady_clock::now() - start).count();
            if (elapsed >= milliseconds)
                return false;
            if (const int result = m_condition.wait(&m_mutex, std::min(milliseconds - elapsed, LONGEST_SLEEP));
                result != ETIMEDOUT)
                checkConditionResult(result);
        }
        return true;
    }

private:
    class Sleeper {
    public:
        explicit Sleeper(Monitor& monitor) : m_monitor(monitor) { ++m_monitor.m_numSleepers; }

        /// With no sleeper left, only the destructor can be waiting.
        ~Sleeper() {
            if (--m_monitor.m_numSleepers == 0)
                m_monitor.wakeAll();
        }

    private:
        Monitor& m_monitor;
    };

    OpenThreads::Mutex m_mutex;
    OpenThreads::Condition m_condition;
    int m_numSleepers = 0;
};

} // namespace vyr
