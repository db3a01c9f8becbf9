/*
 * Exercises the atomic operations and the locks built for threads: mutexes, conditions, barriers,
 * gates and a read-write lock. Tests of EitherForm run once with platform locks and once with
 * spinning ones. Most threads come from onLibraryThreads, which joins them before it returns, so
 * results can then be read without a lock. Many checks rely on plain variables that come out wrong
 * if a lock lets two threads in, and a lost wake-up shows as a test that hangs.
 */
#include <vyr/Atomic.h>
#include <vyr/Barrier.h>
#include <vyr/Block.h>
#include <vyr/Condition.h>
#include <vyr/Mutex.h>
#include <vyr/ReadWriteMutex.h>

#include "support/Threads.h"

#include <gmock/gmock.h>

#include <chrono>
#include <future>
#include <mutex>

namespace vyr {
namespace {

using namespace std::chrono_literals;
using test::onLibraryThreads;

/// More than there are cores, so that a waiter that never yields would be noticed.
constexpr int MANY_THREADS = 32;

TEST(Atomic, WordOperationsReturnTheValueBeforeExceptForDecrement) {
    std::uint32_t word = 5;
    EXPECT_EQ(apr_atomic_add32(&word, 3), 5u);
    EXPECT_EQ(apr_atomic_inc32(&word), 8u);
    // The new value comes before the expected one: this would store 1 if the word were 4, but it
    // is 9, so nothing changes.
    EXPECT_EQ(apr_atomic_cas32(&word, 1, 4), 9u);
    EXPECT_EQ(apr_atomic_cas32(&word, 4, 9), 9u);
    apr_atomic_sub32(&word, 1);
    EXPECT_EQ(apr_atomic_xchg32(&word, 1), 3u);
    EXPECT_EQ(apr_atomic_dec32(&word), 0u);
    apr_atomic_set32(&word, 7);
    EXPECT_EQ(apr_atomic_read32(&word), 7u);

    void* pointer = nullptr;
    EXPECT_EQ(apr_atomic_casptr(&pointer, &word, nullptr), nullptr);
    EXPECT_EQ(apr_atomic_casptr(&pointer, nullptr, nullptr), &word);
    EXPECT_EQ(pointer, &word);

    AtomicValue value = 5;
    EXPECT_EQ(value.dec(), 5);
    // The other way round from apr_atomic_cas32: the expected value comes first, then the new one.
    EXPECT_EQ(value.compareAndSet(4, 9), 4);
    EXPECT_EQ(value.compareAndSet(4, 1), 9);
    EXPECT_EQ(value.sub(10), 9);
    // 9 - 10 has left -1, so the value is signed.
    EXPECT_EQ(value.set(0), -1);
}

class EitherForm : public testing::TestWithParam<LockType> {};

INSTANTIATE_TEST_SUITE_P(Locks, EitherForm, testing::Values(LockType::PLATFORM, LockType::SPIN),
                         [](const auto& form) { return form.param == LockType::SPIN ? "Spin" : "Platform"; });

TEST_P(EitherForm, MutexesKeepThreadsApart) {
    Mutex mutex(GetParam());
    ReentrantMutex reentrant(GetParam());
    int plainCount = 0;
    int nestedCount = 0;
    onLibraryThreads(MANY_THREADS, [&](int) {
        for (int i = 0; i < 1000; ++i) {
            {
                const std::lock_guard guard(mutex);
                ++plainCount;
            }
            const std::lock_guard outer(reentrant);
            reentrant.lock();
            // The inner unlock must not free the mutex, or the increment after it would run
            // unguarded.
            reentrant.unlock();
            ++nestedCount;
        }
    });
    EXPECT_EQ(plainCount, MANY_THREADS * 1000);
    EXPECT_EQ(nestedCount, MANY_THREADS * 1000);
}

TEST_P(EitherForm, ACopyOfAHeldMutexIsFreeAndOfTheSameForm) {
    Mutex mutex(GetParam());
    const std::lock_guard guard(mutex);
    // Tried from another thread, since this one is the owner; get() waits for the answer.
    EXPECT_FALSE(std::async(std::launch::async, [&] { return mutex.trylock(); }).get());

    Mutex copy = mutex;
    ASSERT_TRUE(copy.trylock());
    // A held platform mutex reports false here, which is how the test tells the two forms apart.
    EXPECT_EQ(copy.isLocked(), GetParam() == LockType::SPIN);
    copy.unlock();
}

// A thread that wakes the others and at once waits itself must not hide their wake-up.
TEST_P(EitherForm, AConditionLosesNoWakeUp) {
    constexpr int NUM_THREADS = 3;
    // The mutex and the condition may differ in form, so all four pairs are tried.
    for (const LockType mutexForm : {LockType::PLATFORM, LockType::SPIN}) {
        Mutex mutex(mutexForm);
        Condition condition(GetParam());
        int turn = 0;
        onLibraryThreads(NUM_THREADS, [&](int index) {
            const std::lock_guard guard(mutex);
            for (int round = 0; round < 200; ++round) {
                // A broadcast wakes the others as well, and whoever is not next has to wait again.
                // The guard spans all rounds, so the turn can pass on only because wait() gives up
                // the mutex.
                while (turn % NUM_THREADS != index)
                    condition.wait(&mutex);
                ++turn;
                condition.broadcast();
            }
        });
        EXPECT_EQ(turn, NUM_THREADS * 200);
    }
}

TEST_P(EitherForm, ASignalWakesExactlyOneWaiter) {
    Mutex mutex;
    Condition condition(GetParam());
    std::vector<int> arrived;
    std::vector<int> woken;
    const auto awaitSize = [&](const std::vector<int>& list, std::size_t size) {
        spinUntil([&] {
            const std::lock_guard guard(mutex);
            return list.size() >= size;
        });
    };

    condition.signal(); // Nobody waits, so this is not kept for later.
    onLibraryThreads(4, [&](int index) {
        if (index != 0) {
            const std::lock_guard guard(mutex);
            // Noted under the mutex, which is released only inside wait(). Once thread 0 sees
            // three arrivals, all three are really waiting.
            arrived.push_back(index);
            condition.wait(&mutex);
            woken.push_back(index);
            return;
        }
        awaitSize(arrived, 3);
        for (std::size_t count = 1; count <= 3; ++count) {
            condition.signal();
            awaitSize(woken, count);
            // Gives a second waiter, woken by mistake, time to appear in the list.
            std::this_thread::sleep_for(5ms);
            const std::lock_guard guard(mutex);
            EXPECT_EQ(woken.size(), count);
        }
    });
    // Spinning waiters are woken latest first, platform ones in the order they came.
    if (GetParam() == LockType::SPIN)
        std::reverse(arrived.begin(), arrived.end());
    EXPECT_EQ(woken, arrived);
}

TEST_P(EitherForm, ABarrierKeepsThreadsInStep) {
    const Barrier prototype(GetParam(), MANY_THREADS);
    // A copy waits for the same number of threads as its prototype.
    Barrier barrier = prototype;
    std::vector<int> rounds(MANY_THREADS);
    onLibraryThreads(MANY_THREADS, [&](int index) {
        for (int round = 1; round <= 50; ++round) {
            rounds[index] = round;
            barrier.block();
            EXPECT_EQ(std::count(rounds.begin(), rounds.end(), round), MANY_THREADS);
            // Holds back the next round until all have counted; otherwise a quick thread would
            // overwrite its entry during another's count.
            barrier.block();
        }
    });
    // The argument replaces the barrier's own 32. Without it these two would wait for thirty more.
    onLibraryThreads(2, [&](int) { barrier.block(2); });
}

TEST(Condition, ATimedWaitTellsWhyItEnded) {
    Mutex mutex(LockType::PLATFORM);
    Condition condition(LockType::PLATFORM);
    // A condition made without a form does not support timed waits and aborts.
    EXPECT_DEATH(Condition().wait(&mutex, 1), "vyrAbort\n");

    // Declared before the guard and so destroyed after it: the mutex is free by the time this
    // thread is joined, even if the wait below fails.
    std::jthread signaller;
    const std::lock_guard guard(mutex);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(condition.wait(&mutex, 10));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 10ms);

    // Started while the mutex is held, so the signal cannot come before wait() has released it.
    signaller = std::jthread([&] {
        const std::lock_guard signallersGuard(mutex);
        condition.signal();
    });
    // The longest timeout must not overflow into a deadline that has already passed.
    EXPECT_TRUE(condition.wait(&mutex, ~0ul));
}

TEST(Block, StaysOpenUntilItIsReset) {
    Block gate;
    EXPECT_FALSE(gate.block(1));

    int message = 0;
    onLibraryThreads(5, [&](int index) {
        if (index == 0) {
            // A plain int: release() and block() alone must make the write visible to the other
            // threads.
            message = 42;
            gate.release();
        }
        gate.block();
        EXPECT_EQ(message, 42);
    });
    // Passing a gate does not close it, so even a timeout of 0 succeeds until reset().
    EXPECT_TRUE(gate.block(0));
    gate.reset();
    EXPECT_FALSE(gate.block(0));
}

// Each waiter that times out makes the gate's condition fire without a release.
TEST(Block, OnlyAReleaseEndsAWait) {
    Block gate;
    std::atomic<bool> hasPassed = false;
    const std::jthread waiter([&] {
        gate.block();
        hasPassed = true;
    });
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(gate.block(1));
    EXPECT_FALSE(hasPassed);
    // The waiter is joined at the end of the test and would never finish without this.
    gate.release();
}

TEST(ReadWriteMutex, AdmitsManyReadersOrOneWriter) {
    ReadWriteMutex mutex;
    Barrier allReading(LockType::PLATFORM, 4);
    int a = 0;
    int b = 0;
    onLibraryThreads(4, [&](int) {
        {
            const OpenThreads::ScopedReadLock read(mutex);
            // Passes only when all four threads hold the read lock together; a lock that admitted
            // one reader at a time would hang here.
            allReading.block();
        }
        for (int i = 0; i < 500; ++i) {
            {
                const OpenThreads::ScopedWriteLock write(mutex);
                // Two writes under one lock: a reader let in between them would see a and b
                // differ.
                b = ++a;
            }
            const OpenThreads::ScopedReadLock read(mutex);
            EXPECT_EQ(a, b);
        }
    });
    EXPECT_EQ(a, 2000);
}

} // namespace
} // namespace vyr
