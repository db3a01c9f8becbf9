#pragma once

#include <vyr/ref_ptr.h>

namespace vyr {

/// A reference for an operation to hold on an object while it calls out to code that might release it.
///
/// Null for an object that nobody has counted yet, or any more, since giving that reference back would delete it.
[[nodiscard]] inline ref_ptr<const Referenced> keepAlive(const Referenced* object) {
    return object->getReferenceCount() > 0 ? object : nullptr;
}

} // namespace vyr
