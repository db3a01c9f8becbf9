#pragma once

#include <vyr/device/Device.h>
#include <vyr/scheduler/SyncTag.h>

namespace vyrGL {

/// What the GL device's transfers give back, for the caller to take a reference on: they are complete when they
/// return, and so is it.
class VYR_EXPORT SyncTag : public vyr::SyncTag {
public:
    [[nodiscard]] Status getStatus() override { return DONE; }
    Status wait() override { return DONE; }
};

/// Buffers in OpenGL buffer objects, for the kernels that draw them. Its buffers and transfers are for the thread whose
/// context is current, thread 0.
///
/// It keeps 32-bit numbers on the GL side: "Real", the vectors, bounds and "Line" in the format "32bit", and entity
/// pointers as the 32-bit row indices ("IndexOnly") that indexed draws read.
class VYR_EXPORT Device : public vyr::Device {
public:
    /// Named "OpenGLDevice: default", made on first use and held until the process ends.
    static Device* instance();

    using vyr::Device::createBuffer;

    /// A vyrGL::Buffer in this device's format for the type; the format asked for is not used.
    [[nodiscard]] vyrData::DeviceBuffer* createBuffer(const vyrData::AbstractType* type,
                                                      const vyrData::AbstractFormat* format,
                                                      const vyr::AbstractValue* defaultValue) override;

    // The buffer must be a vyrGL::Buffer. The result is null when blocking, and otherwise a tag that is already done.
    vyr::SyncTag* sendData(const void* source, vyrData::DeviceBuffer* target, std::size_t offset, std::size_t count,
                           bool blocking) override;
    vyr::SyncTag* receiveData(void* target, vyrData::DeviceBuffer* source, std::size_t offset, std::size_t count,
                              bool blocking) override;

protected:
    ~Device() override;

private:
    explicit Device(const vyr::VyrString& name = "OpenGlDevice");
};

} // namespace vyrGL
