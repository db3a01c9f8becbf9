#pragma once

namespace vyr {

class Object;
class Task;

// What a trigger path of a task leads to starts the task: a clock in each of its frames, a clock event or a key when
// it fires. Any other object starts nothing, and these leave it alone.

void attachTrigger(Object* trigger, Task* task);
void detachTrigger(Object* trigger, Task* task);

} // namespace vyr
