#pragma once

#include <vyr/Referenced.h>

namespace vyr {

/// Stands for an operation that a device carries out in its own time. A job can be made to wait for one, and holds a
/// reference to it meanwhile.
class VYR_EXPORT SyncTag : public Referenced {
public:
    enum Status : int { PENDING = 0, DONE = 1 };

    /// Must neither block nor throw. Any thread may ask.
    [[nodiscard]] virtual Status getStatus() = 0;

    virtual Status wait() = 0;

protected:
    ~SyncTag() override = default;
};

} // namespace vyr
