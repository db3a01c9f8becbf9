/*
 * Offers a plain and a reentrant lock, each in two kinds: LockType::PLATFORM gives the object an
 * OpenThreads mutex of its own, and otherwise it uses its spin lock. Whether the platform mutex
 * exists decides the way in every call, so the kind is fixed at construction.
 */
#include <vyr/Mutex.h>

#include <vyr/ThreadState.h>

#include "vyr/Monitor.h"

#include <OpenThreads/Mutex>

#include <cerrno>

namespace vyr {

namespace {

std::unique_ptr<OpenThreads::Mutex> makePlatformMutex(LockType type, OpenThreads::Mutex::MutexType kind) {
    return type == LockType::PLATFORM ? std::make_unique<OpenThreads::Mutex>(kind) : nullptr;
}

} // namespace

Mutex::Mutex(LockType type) : m_platformMutex(makePlatformMutex(type, OpenThreads::Mutex::MUTEX_NORMAL)) {}

// A copy takes over the kind only. It gets a lock of its own, which starts out free even if the
// other is held.
Mutex::Mutex(const Mutex& other) : Mutex(other.m_platformMutex ? LockType::PLATFORM : LockType::SPIN) {}

Mutex::~Mutex() = default;

void Mutex::lock() {
    if (m_platformMutex)
        return checkMutexResult(m_platformMutex->lock());
    m_spinLock.lock();
}

void Mutex::unlock() {
    if (m_platformMutex)
        return checkMutexResult(m_platformMutex->unlock());
    m_spinLock.unlock();
}

bool Mutex::trylock() {
    if (!m_platformMutex)
        return m_spinLock.trylock();
    const int result = m_platformMutex->trylock();
    // EBUSY is the normal answer for a lock that is taken; any other failure aborts.
    if (result != EBUSY)
        checkMutexResult(result);
    return result == 0;
}

ReentrantMutex::ReentrantMutex(LockType type)
    : m_platformMutex(makePlatformMutex(type, OpenThreads::Mutex::MUTEX_RECURSIVE)) {}

ReentrantMutex::ReentrantMutex(const ReentrantMutex& other)
    : ReentrantMutex(other.m_platformMutex ? LockType::PLATFORM : LockType::SPIN) {}

ReentrantMutex::~ReentrantMutex() = default;

void ReentrantMutex::lock() {
    if (m_platformMutex)
        return checkMutexResult(m_platformMutex->lock());

    // Relaxed is enough: a thread can read its own id here only if it wrote it.
    const int id = ThreadState::current().id;
    if (m_owner.load(std::memory_order_relaxed) != id) {
        m_spinLock.lock();
        m_owner.store(id, std::memory_order_relaxed);
    }
    // Nested calls only count: two lock() calls bring the depth to 2, and the second unlock() lets
    // go of the spin lock.
    ++m_depth;
}

void ReentrantMutex::unlock() {
    if (m_platformMutex)
        return checkMutexResult(m_platformMutex->unlock());

    if (--m_depth == 0) {
        // The owner is cleared while the lock is still held. Done afterwards, it could wipe out
        // the id of the next holder.
        m_owner.store(NO_OWNER, std::memory_order_relaxed);
        m_spinLock.unlock();
    }
}

} // namespace vyr
