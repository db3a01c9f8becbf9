#pragma once

#include <vyrData/DeviceBuffer.h>

#include <cstdint>

namespace vyrGL {

class Device;

/// The copy of a Buffer in one OpenGL buffer object, which it owns and replaces whenever it grows. Use it on the
/// thread whose context is current.
///
/// An object that outlives its context is left to the driver, which frees it with the context.
class VYR_EXPORT Buffer : public vyrData::DeviceBuffer {
public:
    /// GL_DYNAMIC_DRAW.
    static constexpr std::uint32_t DYNAMIC_DRAW = 0x88E8;

    // Each owns an object of one row from the start. Without a format it takes the device's for the type; without a
    // default value, the format's. A format that is no plain data, or that the default value cannot be converted
    // into, is refused with an exception.
    Buffer(const vyrData::AbstractType* type, Device* device, std::uint32_t usage);
    Buffer(const vyrData::AbstractType* type, const vyrData::AbstractFormat* format, Device* device,
           std::uint32_t usage);
    Buffer(const vyrData::AbstractType* type, const vyrData::AbstractFormat* format,
           const vyr::AbstractValue* defaultValue, Device* device, std::uint32_t usage);
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    /// The name of the buffer object; 0 while there is none.
    [[nodiscard]] std::uint32_t getImplementation() const { return m_name; }

    /// Not supported: it ends the process.
    void read(const void* source, std::size_t count, const vyrData::AbstractFormat* sourceFormat) override;

protected:
    ~Buffer() override;

    /// The initializer: writes the default value into every row of the range.
    static void initializeElements(DeviceBuffer* buffer, const vyr::IndexRangeT<std::size_t>& range);

    void reallocate(std::size_t capacity, bool keep) override;
    void swapImplementation(DeviceBuffer* other) override;

private:
    friend Device;

    /// Throws unless rows of the source format can be converted into the target's, which must be plain data.
    static void requireConversion(const vyrData::AbstractFormat* target, const vyrData::AbstractFormat* source);

    [[nodiscard]] std::uint32_t allocate(std::size_t bytes) const;

    /// Whether the object was deleted, which it is only while a context is current.
    bool deallocate(std::uint32_t name) const;

    /// Makes this the active member of its share group, if it has one.
    void activate();

    std::uint32_t m_name = 0;
    std::uint32_t m_usage;
};

} // namespace vyrGL
