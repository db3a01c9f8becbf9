#pragma once

#include <vyr/MemoryPool.h>
#include <vyr/device/Device.h>
#include <vyr/scheduler/JobKinds.h>
#include <vyr/scheduler/JobPool.h>

namespace vyr {

/// This process's own memory and threads.
class VYR_EXPORT CpuDevice : public Device {
public:
    /// The CPU's transfers are complete when they return.
    class VYR_EXPORT SyncTag : public vyr::SyncTag {
    public:
        [[nodiscard]] Status getStatus() override { return DONE; }
        Status wait() override { return DONE; }
    };

    /// Named "CpuDevice". The library holds it until it shuts down.
    static CpuDevice* instance();

    /// Starts a task on the device's own pool, and returns. The caller keeps the task alive until it has waited for it.
    void enqueue(Task* task);

    /// Works until the task that the calling thread enqueued last is complete, and throws its first exception.
    void wait(bool noWait = false);

    [[nodiscard]] JobPool* getJobPool() const { return m_jobPool; }

    using Device::createBuffer;

    /// A CpuBuffer.
    [[nodiscard]] vyrData::DeviceBuffer* createBuffer(const vyrData::AbstractType* type,
                                                      const vyrData::AbstractFormat* format,
                                                      const AbstractValue* defaultValue) override;

    // The target buffer must be a CpuBuffer. Rows that are not plain are assigned through their format.
    vyr::SyncTag* sendData(const void* source, vyrData::DeviceBuffer* target, std::size_t offset, std::size_t count,
                           bool blocking) override;
    vyr::SyncTag* receiveData(void* target, vyrData::DeviceBuffer* source, std::size_t offset, std::size_t count,
                              bool blocking) override;

protected:
    ~CpuDevice() override = default;

private:
    explicit CpuDevice(const Name& name = "CpuDevice");

    const ref_ptr<SyncTag> m_syncTag = new SyncTag;
    const ref_ptr<JobPool> m_jobPool = new JobPool;
    MemoryPool<RangeJob> m_rangeJobPool;
};

} // namespace vyr
