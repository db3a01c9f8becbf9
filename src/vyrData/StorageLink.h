#pragma once

// What a Buffer asks of the entity storage whose column it is. Entity storages come later; until then no Buffer is a
// column, and these are never reached.

#include <cstddef>

namespace vyr {
class Component;
}

namespace vyrData {

class CpuBuffer;
class EntityStorage;

namespace storage {

/// The storage as the component that holds its "numElements" and "capacity" values.
[[nodiscard]] vyr::Component* asComponent(EntityStorage* storage);

/// Whether the storage keeps CPU copies of all its columns, which then follow every change at once.
[[nodiscard]] bool hasCreatedCpuBuffers(const EntityStorage* storage);

/// Whether rows of new instances are filled with default values.
[[nodiscard]] bool initializesNewInstances(const EntityStorage* storage);

// Whether the storage can not hold the count, or the capacity, that its value now asks for, which it reports itself.
// A column then keeps its rows as they are.
[[nodiscard]] bool refusesCount(const EntityStorage* storage);
[[nodiscard]] bool refusesCapacity(const EntityStorage* storage);

void registerCpuBuffer(EntityStorage* storage, CpuBuffer* buffer);

/// Makes the storage keep CPU copies of all its columns, once.
void createAllCpuBuffers(EntityStorage* storage);

} // namespace storage

} // namespace vyrData
