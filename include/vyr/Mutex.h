#pragma once

#include <vyr/Export.h>
#include <vyr/LockType.h>
#include <vyr/SpinLock.h>

#include <atomic>
#include <memory>

namespace OpenThreads {
class Mutex;
}

namespace vyr {

/// A lock to be held through std::lock_guard. A failure of the platform form ends the process.
class VYR_EXPORT Mutex {
public:
    Mutex() : Mutex(LockType::SPIN) {}
    explicit Mutex(LockType type);

    /// A copy is a new, unlocked mutex of the same form.
    Mutex(const Mutex& other);
    Mutex& operator=(const Mutex&) = delete;
    ~Mutex();

    void lock();
    void unlock();
    [[nodiscard]] bool trylock();

    /// Only the spin form knows; the platform form always says no.
    [[nodiscard]] bool isLocked() const { return m_spinLock.isLocked(); }

private:
    SpinLock m_spinLock;
    std::unique_ptr<OpenThreads::Mutex> m_platformMutex; ///< Null in the spin form.
};

/// A lock that its holder may take again, and must then release as often.
///
/// The spin form knows its holder by the library's thread id. Threads that the library did not start all count as
/// thread 0, so it does not keep them apart.
class VYR_EXPORT ReentrantMutex {
public:
    ReentrantMutex() : ReentrantMutex(LockType::PLATFORM) {}
    explicit ReentrantMutex(LockType type);

    /// A copy is a new, unlocked mutex of the same form.
    ReentrantMutex(const ReentrantMutex& other);
    ReentrantMutex& operator=(const ReentrantMutex&) = delete;
    ~ReentrantMutex();

    void lock();
    void unlock();

private:
    static constexpr int NO_OWNER = -1;

    SpinLock m_spinLock;
    int m_depth = 0;
    std::atomic<int> m_owner = NO_OWNER;
    std::unique_ptr<OpenThreads::Mutex> m_platformMutex; ///< Null in the spin form.
};

} // namespace vyr
