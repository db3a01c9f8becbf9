#include "vyr/task/Triggers.h"

namespace vyr {

void attachTrigger(Object* /*trigger*/, Task* /*task*/) {}

void detachTrigger(Object* /*trigger*/, Task* /*task*/) {}

} // namespace vyr
