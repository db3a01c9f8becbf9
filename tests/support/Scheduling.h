#pragma once

#include <vyr/Init.h>
#include <vyr/scheduler/Thread.h>
#include <vyr/task/Task.h>

#include "support/Allocations.h"

#include <gmock/gmock.h>

#include <mutex>

namespace vyr::test {

/// For tests that run tasks. It initializes the library, and leaves it with one thread.
class SchedulerTest : public testing::Test {
protected:
    /// Stands for single-thread mode among thread counts.
    static constexpr int ALONE = 0;

    SchedulerTest() { vyrCore::init(); }
    ~SchedulerTest() override {
        useThreads(1);
        Task::setAccumulatePerformanceStatistics(false);
    }

    static void useThreads(int count) {
        Task::setSingleThreadMode(count == ALONE);
        setNumThreads(std::max(count, 1));
    }

    /// Adds its name to the trace.
    Task* traced(const char* name) {
        return new Task(name, [this, name] { note(name); });
    }

    void note(const char* text) {
        const std::lock_guard guard(m_traceLock);
        m_trace += text;
    }

    std::string takeTrace() { return std::exchange(m_trace, {}); }

    std::string traceOf(Task* task) {
        task->execute();
        return takeTrace();
    }

    /// How often the heap is asked for memory in many runs, once a few have warmed the task up.
    static std::size_t allocationsOnceWarm(Task* task) {
        constexpr int NUM_WARM_UPS = 3, NUM_RUNS = 20;
        for (int run = 0; run < NUM_WARM_UPS; ++run)
            task->execute();
        return countAllocations([task] {
            for (int run = 0; run < NUM_RUNS; ++run)
                task->execute();
        });
    }

    static ref_ptr<Task> group(std::initializer_list<Task*> subtasks, bool isParallel = false) {
        const ref_ptr<Task> task = new Task("group");
        task->setParallelDispatch(isParallel);
        for (Task* subtask : subtasks)
            task->addSubtask(subtask);
        return task;
    }

private:
    std::mutex m_traceLock;
    std::string m_trace;
};

} // namespace vyr::test
