/*
 * Makes the host processor usable as a device: tasks go to a job pool, buffers are CpuBuffers, and
 * transfers are copies made on the calling thread. The shared instance is created on the first
 * request, and its slot owns one reference, which the singleton registered here gives back at
 * shutdown.
 */
#include <vyr/device/CpuDevice.h>

#include <vyr/Singleton.h>
#include <vyr/scheduler/Thread.h>
#include <vyrData/CpuBuffer.h>

#include <cstring>

#include "vyr/InstanceSlot.h"

namespace vyr {

namespace {

/// Holds a reference.
constinit InstanceSlot<CpuDevice> s_instance;

class CpuDeviceSingleton : public Singleton {
public:
    CpuDeviceSingleton() : Singleton(ORDER) {}

    void shutdown() override {
        // Empties the slot before the reference is dropped. There is nothing to release if the
        // device was never requested.
        if (const CpuDevice* device = s_instance.take())
            device->unreference();
    }

    [[nodiscard]] std::string getClassName() const override { return "vyr::CpuDeviceSingleton"; }

private:
    static constexpr int ORDER = 9985;
};

[[maybe_unused]] const Singleton* const s_cleanUp = new CpuDeviceSingleton;

/// Assigns rows that are not plain through their format, and copies plain ones as bytes.
void copyRows(const vyrData::AbstractFormat* format, void* target, const void* source, std::size_t count) {
    // Checked first because memcpy must not be given null pointers, even for zero bytes.
    if (count == 0)
        return;
    if (format->isPlain())
        std::memcpy(target, source, count * format->getSize());
    else
        format->copyElements(target, source, count);
}

} // namespace

CpuDevice* CpuDevice::instance() {
    return s_instance.get([] {
        auto* device = new CpuDevice;
        // This is the slot's own reference. Without it, the first ref_ptr to be made and dropped
        // by a caller would delete the device.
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
    // The waiting thread is put on the job pool itself and does work there.
    Thread* thread = Thread::getCurrentThread();
    thread->activate(m_jobPool);
    thread->doWork(true);
}

vyrData::DeviceBuffer* CpuDevice::createBuffer(const vyrData::AbstractType* type, const vyrData::AbstractFormat* format,
                                               const AbstractValue* defaultValue) {
    return new vyrData::CpuBuffer(type, format, defaultValue, this);
}

// The offset is the buffer's alone: a channel hands over the host pointer at the first row that moves.
vyr::SyncTag* CpuDevice::sendData(const void* source, vyrData::DeviceBuffer* target, std::size_t offset,
                                  std::size_t count, bool blocking) {
    // The cast is unchecked, so the target has to be a CpuBuffer, as createBuffer() makes them.
    auto* cpu = static_cast<vyrData::CpuBuffer*>(target);
    copyRows(target->getFormat(), cpu->getElement(offset), source, count);
    // The copy is already complete here in both cases. A caller that did not ask to block still
    // gets a tag, which the device keeps owning.
    return blocking ? nullptr : m_syncTag.get();
}

vyr::SyncTag* CpuDevice::receiveData(void* target, vyrData::DeviceBuffer* source, std::size_t offset, std::size_t count,
                                     bool blocking) {
    const auto* cpu = static_cast<const vyrData::CpuBuffer*>(source);
    copyRows(source->getFormat(), target, cpu->getElement(offset), count);
    return blocking ? nullptr : m_syncTag.get();
}

} // namespace vyr
