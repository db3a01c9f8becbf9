/*
 * Manages the set of worker threads and gives outside code its entry points into their scheduling.
 * Workers occupy a table from entry 1 on and are started and stopped at its end, so the numbers in
 * use have no gaps. A worker's run() marks it as current and serves jobs until stopped; a thread
 * without such a mark is treated as thread 0. Activation, work and timing calls are passed on to
 * the Worker that each Thread owns.
 */
#include <vyr/scheduler/Thread.h>

#include <vyr/Immortal.h>
#include <vyr/Initializer.h>
#include <vyr/Logger.h>
#include <vyr/SystemInformation.h>
#include <vyrData/entity/EntityStorage.h>

#include "platform/Processor.h"
#include "vyr/scheduler/JobRunner.h"
#include "vyr/scheduler/ThreadLog.h"
#include "vyr/scheduler/Worker.h"

namespace vyr {

namespace {

constexpr int MAIN_THREAD_PRIORITY = 100;

/// Each holds a reference. Entry 0 stays empty, since thread 0 is made on first use.
constinit std::atomic<Thread*> s_workers[VYR_MAX_NUM_THREADS] = {};
constinit std::atomic<std::size_t> s_numThreads = 1;

// Stays null on threads of the client, which therefore share the object of thread 0.
constinit thread_local Thread* s_currentWorker = nullptr;

class JobPoolSingleton : public Singleton {
public:
    JobPoolSingleton() : Singleton(ORDER) {}

    void shutdown() override { Thread::shutdown(); }
    [[nodiscard]] std::string getClassName() const override { return "JobPoolSingleton"; }

private:
    static constexpr int ORDER = 10005;
};

[[maybe_unused]] const Singleton* const s_cleanUp = new JobPoolSingleton;

} // namespace

const InitializerRegistrator Thread::s_initializer(&Thread::createMainThread, MAIN_THREAD_PRIORITY, __FILE__);

// A negative count asks for one thread per processor, up to VYR_MAX_NUM_THREADS. The count
// includes thread 0, so 4 leads to three workers, and if one fails to start, the number reached so
// far stays.
void setNumThreads(int count) {
    const std::size_t wanted =
        count < 0 ? std::min<std::size_t>(SystemInformation::instance()->getNumCpu(), VYR_MAX_NUM_THREADS)
                  : static_cast<std::size_t>(count);
    if (wanted == getNumThreads())
        return;

    if (wanted == 0) {
        VYR_WARNING() << "Must have at least one thread";
    } else if (wanted > VYR_MAX_NUM_THREADS) {
        VYR_ERROR() << "Max num threads (" << VYR_MAX_NUM_THREADS << ") exceeded!";
    } else if (Thread::isAnyTaskRunning()) {
        VYR_ERROR() << "The number of threads can not be changed while a task is running";
    } else {
        while (getNumThreads() > wanted)
            Thread::stopLastWorker();
        while (getNumThreads() < wanted && Thread::startWorker()) {
        }
    }
}

std::size_t getNumThreads() {
    return s_numThreads.load(std::memory_order_acquire);
}

// Thread 0 borrows the main thread's state, which it must not delete; the others own theirs.
Thread::Thread(int id)
    : m_ownState(id == 0 ? nullptr : new ThreadState(id)),
      m_state(id == 0 ? &ThreadState::mainThread() : m_ownState.get()), m_worker(new Worker(*this)),
      m_log(new ThreadLog) {
    VYR_ASSERT(id < VYR_MAX_NUM_THREADS, "Max num threads (%d) exceeded!", VYR_MAX_NUM_THREADS);
}

Thread::~Thread() {
    VYR_DEBUG() << VyrString::format("Destroying thread %d (%p), with current scratch pad size: %zuKB", getId(),
                                     static_cast<void*>(this), m_scratchPad.capacity() / 1024);
    releaseDefaultStorages();
}

bool Thread::startWorker() {
    const std::size_t index = getNumThreads();
    ref_ptr<Thread> thread = new Thread(static_cast<int>(index));
    // It needs a pool before it starts, since Worker::serve() dereferences the current one at
    // once.
    thread->activate(JobPool::instance());

    // Left to itself, OpenThreads lets a new thread run on every processor of the machine.
    OpenThreads::Affinity affinity;
    for (const unsigned processor : platform::allowedProcessors())
        affinity.add(processor);
    thread->setProcessorAffinity(affinity);

    if (const int result = thread->start(); result != 0) {
        VYR_ERROR() << "Unable to start thread " << index << ", error code " << result;
        return false;
    }
    // This reference belongs to the table. The entry is filled before the count is raised, so
    // whoever sees the new count also finds the thread.
    thread->reference();
    s_workers[index].store(thread, std::memory_order_release);
    s_numThreads.store(index + 1, std::memory_order_release);
    return true;
}

// Jobs that are pinned to it keep its object alive.
void Thread::stopLastWorker() {
    // The count goes down before the entry is cleared, and the thread is joined before the table's
    // reference is dropped, so the object outlives its run().
    const std::size_t index = s_numThreads.fetch_sub(1, std::memory_order_acq_rel) - 1;
    Thread* thread = s_workers[index].exchange(nullptr, std::memory_order_acq_rel);
    thread->m_worker->stop();
    const int result = thread->join();
    VYR_ASSERT(result == 0, "Thread join failed with error code %d", result);
    thread->unreference();
}

void Thread::run() {
    const ThreadState::Scope scope(*m_state);
    s_currentWorker = this;
    m_worker->serve();
    s_currentWorker = nullptr;
}

// The first test catches a call from inside a job, the second an execution that is open on any
// thread.
bool Thread::isAnyTaskRunning() {
    return JobRunner::current() || TaskFrame::isAnyOpen();
}

// When a job ends the process, the workers may be waiting for it, and cannot be waited for in turn.
void Thread::shutdown() {
    if (isAnyTaskRunning())
        return;
    JobPool::instance()->shutdown();
    // Thread 0 has no entry in the table and is not joined, so the loop ends with it.
    while (getNumThreads() > 1)
        stopLastWorker();
}

bool Thread::isShuttingDown() {
    return JobPool::instance()->isFlushed();
}

void Thread::createMainThread() {
    (void)getMainThread();
}

Thread* Thread::getMainThread() {
    static Immortal<ref_ptr<Thread>> s_mainThread(new Thread(0));
    return *s_mainThread;
}

Thread* Thread::getCurrentThread() {
    return s_currentWorker ? s_currentWorker : getMainThread();
}

Thread* Thread::getThread(std::size_t index) {
    if (index == 0)
        return getMainThread();
    // Null past the last worker, which is what ends the loop in flushLogs().
    return index < VYR_MAX_NUM_THREADS ? s_workers[index].load(std::memory_order_acquire) : nullptr;
}

void Thread::activate(JobPool* pool) {
    m_worker->activate(pool);
}

void Thread::deactivate(Task* task) {
    m_worker->deactivate(*task);
}

JobPool* Thread::getActivePool() const {
    return m_worker->getActivePool();
}

bool Thread::isActive() const {
    return m_worker->isActive();
}

void Thread::doWork(bool fromExecute) {
    // Held until the call ends, so that client threads cannot use thread 0's worker at the same
    // time.
    const auto turn = m_worker->takeTurn();
    if (fromExecute)
        m_worker->finishEnqueuedTask();
    else
        m_worker->workWhileActive();
}

double Thread::getOverheadTime() const {
    return Timer::convertToMs(m_worker->overheadTicks.load(std::memory_order_relaxed));
}

void Thread::resetOverheadTime() {
    m_worker->overheadTicks.store(0, std::memory_order_relaxed);
}

} // namespace vyr
