/*
 * Each function aborts with the same message and reads none of its arguments, so no caller gets an
 * answer back: code must know that its buffer is a column before it asks anything here.
 */
#include "vyrData/StorageLink.h"

#include <vyr/Fatal.h>

namespace vyrData::storage {

vyr::Component* asComponent(EntityStorage* /*storage*/) {
    VYR_ABORT("Entity storages are not available");
}

bool hasCreatedCpuBuffers(const EntityStorage* /*storage*/) {
    VYR_ABORT("Entity storages are not available");
}

bool initializesNewInstances(const EntityStorage* /*storage*/) {
    VYR_ABORT("Entity storages are not available");
}

void registerCpuBuffer(EntityStorage* /*storage*/, CpuBuffer* /*buffer*/) {
    VYR_ABORT("Entity storages are not available");
}

void createAllCpuBuffers(EntityStorage* /*storage*/) {
    VYR_ABORT("Entity storages are not available");
}

} // namespace vyrData::storage
