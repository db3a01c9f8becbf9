#include <vyr/device/CpuDevice.h>

#include <vyr/Singleton.h>
#include <vyr/scheduler/Thread.h>

#include "vyr/InstanceSlot.h"

namespace vyr {

namespace {

/// Holds a reference.
constinit InstanceSlot<CpuDevice> s_instance;

class CpuDeviceSingleton : public Singleton {
public:
    CpuDeviceSingleton() : Singleton(ORDER) {}

    void shutdown() override {
        if (const CpuDevice* device = s_instance.take())
            device->unreference();
    }

    [[nodiscard]] std::string getClassName() const override { return "vyr::CpuDeviceSingleton"; }

private:
    static constexpr int ORDER = 9985;
};

[[maybe_unused]] const Singleton* const s_cleanUp = new CpuDeviceSingleton;

} // namespace

CpuDevice* CpuDevice::instance() {
    return s_instance.get([] {
        auto* device = new CpuDevice;
        device->reference();
        return device;
    });
}

CpuDevice::CpuDevice(const Name& name) : Device(name, CPU, "CPU", LITTLE_ENDIAN_ORDER) {}

void CpuDevice::enqueue(Task* task) {
    m_jobPool->addTask(task);
}

void CpuDevice::wait(bool noWait) {
    if (noWait)
        return;
    Thread* thread = Thread::getCurrentThread();
    thread->activate(m_jobPool);
    thread->doWork(true);
}

} // namespace vyr
