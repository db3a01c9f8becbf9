/*
 * Makes the OpenGL device known to the data layer: which format each type has on it, how its
 * buffers are created, and how rows move between host memory and a buffer object. The constructor
 * sets the type formats, which createBuffer reads back for each new Buffer. sendData and
 * receiveData count in rows of the buffer's own format and do no conversion.
 */
#include <vyrGL/Device.h>

#include <vyr/Fatal.h>
#include <vyrData/format/AbstractFormat.h>
#include <vyrGL/Buffer.h>

#include "vyrGL/ArrayBufferBinding.h"
#include "vyrGL/GlCheck.h"

#include <cstring>

namespace vyrGL {

using detail::ArrayBufferBinding;

namespace {

/// The types whose rows the GL side keeps in 32-bit numbers.
constexpr const char* NARROW_TYPES[] = {"Int",     "UInt",    "Real",    "Vec2",    "Vec3",   "Vec4",    "Vec2i",
                                        "Vec3i",   "Vec4i",   "Bound1",  "Bound2",  "Bound3", "Bound1i", "Bound2i",
                                        "Bound3i", "Bound1u", "Bound2u", "Bound3u", "Line"};

} // namespace

Device* Device::instance() {
    // The static reference keeps the device alive until the process ends, so callers may hold the
    // plain pointer.
    static const vyr::ref_ptr<Device> s_instance = new Device("OpenGLDevice: default");
    return s_instance.get();
}

Device::Device(const vyr::VyrString& name) : vyr::Device(name, OPENGL, "OpenGL", LITTLE_ENDIAN_ORDER) {
    for (const char* type : NARROW_TYPES)
        setTypeFormat(type, "32bit");
    setTypeFormat("EntityPtr", "IndexOnly");
}

Device::~Device() = default;

vyrData::DeviceBuffer* Device::createBuffer(const vyrData::AbstractType* type, const vyrData::AbstractFormat* format,
                                            const vyr::AbstractValue* defaultValue) {
    const vyrData::AbstractFormat* own = getTypeFormat(type);
    // The Buffer's other copies hold the format asked for, and this one is filled from them.
    if (format)
        Buffer::requireConversion(own, format);
    // The buffer gets the device's own format even if another was asked for. The default value may
    // be null, which the Buffer's constructor handles.
    return new Buffer(type, own, defaultValue, this, Buffer::DYNAMIC_DRAW);
}

vyr::SyncTag* Device::sendData(const void* source, vyrData::DeviceBuffer* target, std::size_t offset, std::size_t count,
                               bool blocking) {
    auto* buffer = static_cast<Buffer*>(target);
    // Offset and count are rows. An offset of 10 and a count of 5 with rows of 12 bytes write 60
    // bytes from byte 120.
    VYR_ASSERT(offset + count <= buffer->capacity(), "Rows beyond the capacity of an OpenGL buffer");
    buffer->activate();
    const std::size_t rowSize = buffer->getFormat()->getSize();
    // Checked before the transfer as well, so that an older error is not blamed on the upload.
    VYR_GL_CHECK();
    {
        const ArrayBufferBinding binding(buffer->getImplementation());
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset * rowSize),
                        static_cast<GLsizeiptr>(count * rowSize), source);
    }
    VYR_GL_CHECK();
    // glBufferSubData has taken the source's bytes by the time it returns, so the tag stands for a
    // copy that is already made.
    return blocking ? nullptr : new SyncTag;
}

// A failed mapping leaves a GL error, which the check reports.
vyr::SyncTag* Device::receiveData(void* target, vyrData::DeviceBuffer* source, std::size_t offset, std::size_t count,
                                  bool blocking) {
    auto* buffer = static_cast<Buffer*>(source);
    VYR_ASSERT(offset + count <= buffer->capacity(), "Rows beyond the capacity of an OpenGL buffer");
    buffer->activate();
    const std::size_t rowSize = buffer->getFormat()->getSize();
    if (count > 0) {
        const ArrayBufferBinding binding(buffer->getImplementation());
        // The whole object is mapped, so the row offset is added to the pointer. glUnmapBuffer
        // acts on the bound object and therefore has to stay inside the binding's scope.
        if (const void* rows = glMapBuffer(GL_ARRAY_BUFFER, GL_READ_ONLY)) {
            std::memcpy(target, static_cast<const std::byte*>(rows) + offset * rowSize, count * rowSize);
            glUnmapBuffer(GL_ARRAY_BUFFER);
        }
    }
    VYR_GL_CHECK();
    return blocking ? nullptr : new SyncTag;
}

} // namespace vyrGL
