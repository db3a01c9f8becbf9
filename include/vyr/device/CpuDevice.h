#pragma once

#include <vyr/device/Device.h>

namespace vyr {

/// This process's own memory and threads.
class VYR_EXPORT CpuDevice : public Device {
public:
    /// Named "CpuDevice". The library holds it until it shuts down.
    static CpuDevice* instance();

protected:
    ~CpuDevice() override = default;

private:
    explicit CpuDevice(const Name& name = "CpuDevice");
};

} // namespace vyr
