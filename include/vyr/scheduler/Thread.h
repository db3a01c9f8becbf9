#pragma once

#include <vyr/Event.h>
#include <vyr/Initializer.h>
#include <vyr/ThreadState.h>
#include <vyr/scheduler/ScratchPad.h>
#include <vyrData/attribute/AttributeContainer.h>

#include <OpenThreads/Thread>

#include <memory>

/// Thread 0 included.
#define VYR_MAX_NUM_THREADS 1024

namespace vyrData {
class EntityModel;
class EntityStorage;
} // namespace vyrData

namespace vyr {

class JobPool;
class Task;
class ThreadLog;
class Worker;

/// Sets how many threads run tasks, the caller included; a negative number means one for each processor. There is one
/// until this is called. Call it while no task runs: otherwise, and for more than 1024, it is an Error.
VYR_EXPORT void setNumThreads(int count);
[[nodiscard]] VYR_EXPORT std::size_t getNumThreads();

/// One of the threads that run jobs.
///
/// Thread 0 stands for the client's thread, and the others are workers that setNumThreads() has started. The library
/// owns them all: setNumThreads() deletes the workers it no longer needs, and thread 0 lasts as long as the process. A
/// job that is pinned to a thread holds a reference to it. A worker without a job spins for 50 microseconds, and then
/// sleeps until one is queued.
///
/// Every thread that the library did not start counts as thread 0, and shares its scratch pad. Such threads take turns
/// at executing tasks.
///
/// A thread also keeps attribute values of its own, and one default storage of each entity, in which the code that
/// runs on it creates instances without touching another thread's.
class VYR_EXPORT Thread : public OpenThreads::Thread, public vyrData::AttributeContainer, public Referenced {
public:
    /// Whether log() prints at once, or keeps its messages for flushLogs(). Set it while nothing logs.
    static bool immediateLogging;

    /// Fires once for each default storage of "@Physics.Geometry.ShapeGroup", as it is made.
    static Event1<vyrData::EntityStorage*> shapeGroupStorageCreationEvent;

    /// Does nothing when it exists.
    static void createMainThread();

    [[nodiscard]] static Thread* getMainThread();
    [[nodiscard]] static Thread* getCurrentThread();
    [[nodiscard]] static bool isMainThread() { return getCurrentThread()->getId() == 0; }

    /// Null past the last one.
    [[nodiscard]] static Thread* getThread(std::size_t index);

    /// Stops all workers. The library does this when the process exits.
    static void shutdown();

    /// Whether the process-wide pool expects no work.
    [[nodiscard]] static bool isShuttingDown();

    /// Writes one line that begins with the calling thread's id, and returns its length.
    static int log(const char* format, ...) VYR_PRINTF(1, 2);

    /// Writes the newest 10,000 of the kept messages to "thread_log.txt", in the order of time. So does vyr::abort().
    static void flushLogs();

    // Jobs cannot be profiled.
    static bool enableJobProfiling(bool /*enable*/) { return false; }
    [[nodiscard]] static bool haveJobProfiling() { return false; }
    static void reportSystemJob(std::uint64_t /*startTick*/, std::uint64_t /*endTick*/, const char* /*name*/) {}

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    [[nodiscard]] int getId() const { return m_state->id; }

    /// Has the thread work for the pool, unless it works for another that has a task under way.
    void activate(JobPool* pool);

    /// For the thread itself: lets its execution of the task end without waiting for "Post". Ends the process when the
    /// thread is not executing that task.
    void deactivate(Task* task);

    /// Null unless the pool that the thread works for expects work.
    [[nodiscard]] JobPool* getActivePool() const;

    /// Whether it has an active pool, and the task that it last started is not complete.
    [[nodiscard]] bool isActive() const;

    /// Runs jobs, on the calling thread's own object: with true until the task that it last added to a pool is
    /// complete, whose first exception is then thrown on; with false until its pool expects no more work.
    void doWork(bool fromExecute);

    /// The milliseconds that it has spent between jobs, not counting the time in which it had none.
    [[nodiscard]] double getOverheadTime() const;
    void resetOverheadTime();

    /// See Object::setEnableRebind().
    void setEnableRebind(bool enable) { m_state->isRebindEnabled = enable; }
    [[nodiscard]] bool getEnableRebind() const { return m_state->isRebindEnabled; }

    [[nodiscard]] Notify::ThreadData* getThreadNotifyData() const { return m_state->notifyData; }

    /// For the thread itself: its storage of the entity, made on first use with all its CPU buffers. The library
    /// keeps every default storage until it shuts down, after the thread has gone.
    [[nodiscard]] vyrData::EntityStorage* getDefaultStorage(vyrData::EntityModel* model);

protected:
    explicit Thread(int id);
    ~Thread() override;

private:
    friend JobPool;
    friend ScratchPadAllocator;
    friend Worker;
    friend void setNumThreads(int count);

    [[nodiscard]] static bool isAnyTaskRunning();
    static bool startWorker();
    static void stopLastWorker();

    static const InitializerRegistrator s_initializer;

    void run() override;

    /// Warns of each storage that still has instances.
    void releaseDefaultStorages();

    const std::unique_ptr<ThreadState> m_ownState; ///< Null in thread 0, whose state is older than this object.
    ThreadState* const m_state;
    const std::unique_ptr<Worker> m_worker;
    const std::unique_ptr<ThreadLog> m_log;
    ScratchPad m_scratchPad;
    HashTable<vyrData::EntityModel*, ref_ptr<vyrData::EntityStorage>> m_defaultStorages;
};

} // namespace vyr
