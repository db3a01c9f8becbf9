#include <vyr/Condition.h>

#include "vyr/Monitor.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace vyr {

/// Each waiter has a flag of its own, so one that comes later can never take or hide another's wake-up.
struct Condition::Waiter {
    [[nodiscard]] bool isAwake() const { return isWoken.load(std::memory_order_acquire); }

    std::atomic<bool> isWoken = false;
    Waiter* next = nullptr;
};

Condition::Condition(LockType type) : m_monitor(type == LockType::PLATFORM ? std::make_unique<Monitor>() : nullptr) {}

Condition::Condition(const Condition& other) : Condition(other.m_monitor ? LockType::PLATFORM : LockType::SPIN) {}

Condition::~Condition() = default;

void Condition::wait(Mutex* mutex) {
    Waiter waiter;
    const auto isAwake = [&] { return waiter.isAwake(); };
    if (m_monitor) {
        const std::lock_guard guard(*m_monitor);
        append(waiter);
        mutex->unlock();
        m_monitor->waitUntil(isAwake);
    } else {
        push(waiter);
        mutex->unlock();
        spinUntil(isAwake);
    }
    mutex->lock();
}

bool Condition::wait(Mutex* mutex, unsigned long milliseconds) {
    if (!m_monitor)
        VYR_ABORT();

    Waiter waiter;
    {
        const std::lock_guard guard(*m_monitor);
        append(waiter);
        mutex->unlock();
        if (!m_monitor->waitUntil([&] { return waiter.isAwake(); }, milliseconds))
            linkTo(&waiter) = waiter.next;
    }
    mutex->lock();
    return waiter.isAwake();
}

void Condition::signal() {
    wake(false);
}

void Condition::broadcast() {
    wake(true);
}

void Condition::wake(bool all) {
    if (m_monitor) {
        const std::lock_guard guard(*m_monitor);
        wakeChain(takeWaiters(all));
        m_monitor->wakeAll();
        return;
    }
    // A woken waiter may destroy the condition at once, so the lock is given up first.
    std::unique_lock guard(m_spinLock);
    Waiter* waiters = takeWaiters(all);
    guard.unlock();
    wakeChain(waiters);
}

void Condition::push(Waiter& waiter) {
    const std::lock_guard guard(m_spinLock);
    waiter.next = std::exchange(m_waiters, &waiter);
}

void Condition::append(Waiter& waiter) {
    linkTo(nullptr) = &waiter;
}

Condition::Waiter*& Condition::linkTo(const Waiter* waiter) {
    Waiter** link = &m_waiters;
    while (*link != waiter)
        link = &(*link)->next;
    return *link;
}

Condition::Waiter* Condition::takeWaiters(bool all) {
    Waiter* first = std::exchange(m_waiters, nullptr);
    if (first && !all)
        m_waiters = std::exchange(first->next, nullptr);
    return first;
}

// A waiter may be gone as soon as its flag is set, so its link is read before that.
void Condition::wakeChain(Waiter* waiter) {
    while (waiter)
        std::exchange(waiter, waiter->next)->isWoken.store(true, std::memory_order_release);
}

} // namespace vyr
