#pragma once

#include <vyr/Export.h>

namespace vyr {

/// Lets an object hand its slot back to the pool it came from without knowing the pool's type.
class VYR_EXPORT AbstractMemoryPool {
public:
    virtual void deallocateObject(void* object) = 0;
    virtual ~AbstractMemoryPool() = default;
};

} // namespace vyr
