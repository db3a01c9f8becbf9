#pragma once

#include "vyr/scheduler/JobRunner.h"

namespace vyr {

/// Notes, for as long as it lives, that the calling thread waits for a task's present run to end.
///
/// A waiting job holds up all that lies below it on its stack. If the run needs any of that, be it by way of other
/// threads that wait, it would never end.
class TaskWait {
public:
    explicit TaskWait(Task& task);
    TaskWait(const TaskWait&) = delete;
    TaskWait& operator=(const TaskWait&) = delete;
    ~TaskWait();

    [[nodiscard]] bool isInVain() const { return m_isInVain; }

private:
    [[nodiscard]] bool holdsUp(const Task& task);

    Task& m_task;
    const JobRunner* const m_runner = JobRunner::current();
    TaskWait* m_next = nullptr;
    bool m_isVisited = false; ///< By holdsUp().
    bool m_isInVain = false;
};

} // namespace vyr
