#pragma once

#include <vyr/Export.h>

namespace vyr {

class Task;

/// Something that starts tasks: a clock runs them in each of its frames, a clock event each time it fires, a key event
/// whenever its key is pressed. A task that names such an object as its trigger attaches itself to it.
///
/// Whether the trigger keeps its tasks alive is up to each kind; a task detaches itself before it dies.
class VYR_EXPORT TaskTrigger {
public:
    /// A task attached twice runs twice as often, where the kind allows that at all.
    virtual void attachTask(Task* task) = 0;

    /// Undoes one attachTask(). A task that is not attached changes nothing.
    virtual void detachTask(Task* task) = 0;

protected:
    ~TaskTrigger() = default;
};

} // namespace vyr
