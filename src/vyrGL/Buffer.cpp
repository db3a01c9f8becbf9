/*
 * Keeps the rows of a device buffer in an OpenGL buffer object, whose name is m_name. The
 * constructors check that the format suits GL and then reallocate to one row. From there a change
 * of capacity makes a new object, carries the kept rows over through host memory and deletes the
 * old one. initializeElements is handed to the base class as a function pointer and fills new rows
 * with the default value. Apart from deallocate, which tests for it, these steps expect a current
 * GL context.
 */
#include <vyrGL/Buffer.h>

#include <vyr/Fatal.h>
#include <vyr/Notify.h>
#include <vyr/value/AbstractValue.h>
#include <vyrData/ShareHandle.h>
#include <vyrData/format/AbstractFormat.h>
#include <vyrGL/Context.h>
#include <vyrGL/Device.h>

#include "vyrGL/ArrayBufferBinding.h"
#include "vyrGL/GlCheck.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace vyrGL {

using detail::ArrayBufferBinding;

namespace {

/// Host memory for rows on their way between two buffer objects, or from one value into many rows.
std::unique_ptr<std::byte[]> hostBlock(std::size_t bytes) {
    // The block is left uninitialized, since the callers overwrite the whole of it before they
    // read from it.
    return std::make_unique_for_overwrite<std::byte[]>(bytes);
}

} // namespace

Buffer::Buffer(const vyrData::AbstractType* type, Device* device, std::uint32_t usage)
    : Buffer(type, device->getTypeFormat(type), device, usage) {}

Buffer::Buffer(const vyrData::AbstractType* type, const vyrData::AbstractFormat* format, Device* device,
               std::uint32_t usage)
    : Buffer(type, format, format->getDefaultValue(), device, usage) {}

// The other constructors end here. A null default value is replaced by the default of the format,
// so the conversion check below has a value to ask for its format.
Buffer::Buffer(const vyrData::AbstractType* type, const vyrData::AbstractFormat* format,
               const vyr::AbstractValue* defaultValue, Device* device, std::uint32_t usage)
    : DeviceBuffer(type, format, defaultValue ? defaultValue : format->getDefaultValue(), device,
                   &Buffer::initializeElements),
      m_usage(usage) {
    // This has to come before the allocation: the destructor does not run for a constructor that
    // throws, so a GL name made earlier would never be deleted.
    requireConversion(format, getDefaultValue()->getFormat());
    reallocate(1, false);
}

Buffer::~Buffer() {
    if (m_name != 0)
        deallocate(m_name);
}

void Buffer::requireConversion(const vyrData::AbstractFormat* target, const vyrData::AbstractFormat* source) {
    // Rows are copied as raw bytes here, and a GL object can hold nothing that depends on
    // constructors or host addresses.
    if (!target->isPlain() || target->holdsAddresses())
        throw std::runtime_error("'" + target->fullName() +
                                 "' can not be kept in an OpenGL buffer: its elements are no plain data");
    if (!vyrData::getTransformer(target, source))
        throw std::runtime_error("'" + source->fullName() + "' can not be converted to '" + target->fullName() +
                                 "' for the OpenGL device");
}

void Buffer::read(const void* /*source*/, std::size_t /*count*/, const vyrData::AbstractFormat* /*sourceFormat*/) {
    VYR_ABORT("TODO");
}

std::uint32_t Buffer::allocate(std::size_t bytes) const {
    GLuint name = 0;
    glGenBuffers(1, &name);
    {
        // Sizes the new object without filling it, so its contents are undefined until rows are
        // written.
        const ArrayBufferBinding binding(name);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, m_usage);
    }
    VYR_GL_CHECK();
    return name;
}

// Binding is not needed to delete, and rebinding a deleted name would make a new object of it.
bool Buffer::deallocate(std::uint32_t name) const {
    if (!hasContext()) {
        vyr::Notify::instance()->info("Unable to properly deallocate OpenGL buffer, the OpenGL context is missing\n");
        return false;
    }
    glDeleteBuffers(1, &name);
    VYR_GL_CHECK();
    return true;
}

void Buffer::activate() {
    if (vyrData::ShareHandle* handle = getShareHandle())
        handle->activate(this);
}

// The base only grows the capacity, so the rows that are kept always fit.
void Buffer::reallocate(std::size_t newCapacity, bool keep) {
    const std::size_t rowSize = getFormat()->getSize();
    const GLuint name = allocate(newCapacity * rowSize);
    activate();
    // Growing from 4 rows to 8 with 3 in use carries over 3 rows, or all 4 if keepsAllRows()
    // holds. A buffer that has no object yet carries over none.
    const std::size_t kept = keep && m_name != 0 ? std::min(keepsAllRows() ? capacity() : size(), newCapacity) : 0;
    if (kept > 0) {
        const auto block = hostBlock(kept * rowSize);
        const auto bytes = static_cast<GLsizeiptr>(kept * rowSize);
        {
            // Both objects are bound to the same target, so the old one is read in a scope of its
            // own before the new one is bound.
            const ArrayBufferBinding binding(m_name);
            glGetBufferSubData(GL_ARRAY_BUFFER, 0, bytes, block.get());
        }
        {
            const ArrayBufferBinding binding(name);
            glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, block.get());
        }
        VYR_GL_CHECK();
    }
    if (m_name != 0)
        deallocate(m_name);
    m_name = name;
    // The handle is told only after m_name has changed, because it would otherwise set itself up
    // again on the deleted object.
    if (vyrData::ShareHandle* handle = getShareHandle())
        handle->reinit();
}

// Only the GL names change hands, no rows are copied. The other buffer must be a Buffer too, since
// the cast does not check it.
void Buffer::swapImplementation(DeviceBuffer* other) {
    std::swap(m_name, static_cast<Buffer*>(other)->m_name);
}

void Buffer::initializeElements(DeviceBuffer* buffer, const vyr::IndexRangeT<std::size_t>& range) {
    auto* gl = static_cast<Buffer*>(buffer);
    gl->activate();
    if (range.empty())
        return;
    const vyrData::AbstractFormat* format = gl->getFormat();
    const vyr::AbstractValue* value = gl->getDefaultValue();
    const std::size_t rowSize = format->getSize();
    const auto block = hostBlock(range.size() * rowSize);
    // Converts the default value once into the first row and copies that row's bytes to the rest.
    // For the range 2 to 5 with rows of 12 bytes, the block has 36 bytes and goes to byte offset
    // 24.
    vyrData::getTransformer(format, value->getFormat())(block.get(), value->ptr(), 1);
    for (std::size_t i = 1; i < range.size(); ++i)
        std::memcpy(block.get() + i * rowSize, block.get(), rowSize);
    {
        const ArrayBufferBinding binding(gl->m_name);
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(range.begin() * rowSize),
                        static_cast<GLsizeiptr>(range.size() * rowSize), block.get());
    }
    VYR_GL_CHECK();
}

} // namespace vyrGL
