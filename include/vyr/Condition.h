#pragma once

#include <vyr/Mutex.h>

#include <memory>

namespace vyr {

class Monitor;

/// Lets threads wait for a signal. Either form works with either form of Mutex.
///
/// A wait ends only on a signal or a broadcast that came after it began, or when its time is up.
class VYR_EXPORT Condition {
public:
    Condition() : Condition(LockType::SPIN) {}
    explicit Condition(LockType type);

    /// A copy is a new condition of the same form, with nobody waiting.
    Condition(const Condition& other);
    Condition& operator=(const Condition&) = delete;
    ~Condition();

    /// The caller holds the mutex, which is free while it waits.
    void wait(Mutex* mutex);

    /// False when the time ran out. The spin form does not support this, and ends the process.
    bool wait(Mutex* mutex, unsigned long milliseconds);

    /// Wakes one waiter: in the spin form the one that came last, in the platform form the one that came first.
    void signal();
    void broadcast();

private:
    struct Waiter;

    void wake(bool all);
    void push(Waiter& waiter);
    void append(Waiter& waiter);
    Waiter*& linkTo(const Waiter* waiter);
    Waiter* takeWaiters(bool all);
    static void wakeChain(Waiter* waiter);

    Waiter* m_waiters = nullptr;        ///< In the order they will be woken. Each lies on its own thread's stack.
    SpinLock m_spinLock;                ///< Guards the waiters in the spin form.
    std::unique_ptr<Monitor> m_monitor; ///< Guards them in the platform form; null in the other.
};

} // namespace vyr
