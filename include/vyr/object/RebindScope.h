#pragma once

#include <vyr/object/Object.h>

namespace vyr {

/// Sets the calling thread's rebind switch, and puts it back when it ends.
///
/// Adding a child rebinds all its siblings, so build a large component with the switch off and rebind it once.
class RebindScope {
public:
    explicit RebindScope(bool enable) { Object::setEnableRebind(enable); }
    RebindScope(const RebindScope&) = delete;
    RebindScope& operator=(const RebindScope&) = delete;
    ~RebindScope() { Object::setEnableRebind(m_wasEnabled); }

private:
    bool m_wasEnabled = Object::getEnableRebind();
};

} // namespace vyr
