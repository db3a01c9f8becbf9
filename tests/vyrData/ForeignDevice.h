#pragma once

#include <vyr/device/Device.h>
#include <vyr/value/AbstractValue.h>
#include <vyrData/DeviceBuffer.h>
#include <vyrData/format/AbstractFormat.h>

#include <array>
#include <cstring>
#include <vector>

namespace vyrData::test {

/// A device of another kind, with rows of plain formats in the other byte order, in memory that it keeps to itself.
///
/// It keeps reals in their 32-bit format, so that its copies differ from the CPU's in format and byte order at once.
class ForeignDevice : public vyr::Device {
public:
    class Copy;

    explicit ForeignDevice(Type type = REMOTE, ByteOrder byteOrder = BIG_ENDIAN_ORDER)
        : Device("foreign", type, "Foreign", byteOrder) {
        setTypeFormat("Real", "32bit");
    }

    using Device::createBuffer;
    [[nodiscard]] DeviceBuffer* createBuffer(const AbstractType* type, const AbstractFormat* format,
                                             const vyr::AbstractValue* defaultValue) override;

    vyr::SyncTag* sendData(const void* source, DeviceBuffer* target, std::size_t offset, std::size_t count,
                           bool blocking) override;
    vyr::SyncTag* receiveData(void* target, DeviceBuffer* source, std::size_t offset, std::size_t count,
                              bool blocking) override;

    /// Rows that sendData() and receiveData() moved.
    std::size_t rowsSent = 0;
    std::size_t rowsReceived = 0;

protected:
    ~ForeignDevice() override = default;
};

class ForeignDevice::Copy : public DeviceBuffer {
public:
    Copy(const AbstractType* type, const AbstractFormat* format, const vyr::AbstractValue* defaultValue,
         ForeignDevice* device)
        : DeviceBuffer(type, format, defaultValue, device, &Copy::fill) {}

    /// A row as it lies on the device.
    [[nodiscard]] std::byte* row(std::size_t index) { return m_rows.data() + index * getFormat()->getSize(); }

    void read(const void* source, std::size_t count, const AbstractFormat* sourceFormat) override {
        resize(count, true);
        transform(row(0), getFormat(), source, sourceFormat, count);
        getFormat()->swapByteOrder(row(0), row(0), count);
    }

protected:
    ~Copy() override = default;

    void reallocate(std::size_t capacity, bool keep) override {
        std::vector<std::byte> rows(capacity * getFormat()->getSize());
        if (keep && size() > 0)
            std::memcpy(rows.data(), m_rows.data(), std::min(rows.size(), size() * getFormat()->getSize()));
        m_rows.swap(rows);
    }

    void swapImplementation(DeviceBuffer* other) override { m_rows.swap(static_cast<Copy*>(other)->m_rows); }

private:
    static void fill(DeviceBuffer* buffer, const vyr::IndexRangeT<std::size_t>& range) {
        auto* self = static_cast<Copy*>(buffer);
        const vyr::AbstractValue* value = self->getDefaultValue();
        for (std::size_t i = range.begin(); i < range.end(); ++i) {
            transform(self->row(i), self->getFormat(), value->ptr(), value->getFormat(), 1);
            self->getFormat()->swapByteOrder(self->row(i), self->row(i), 1);
        }
    }

    std::vector<std::byte> m_rows;
};

/// Keeps the rows in its own format for the type, whatever the Buffer's is.
inline DeviceBuffer* ForeignDevice::createBuffer(const AbstractType* type, const AbstractFormat* /*format*/,
                                                 const vyr::AbstractValue* defaultValue) {
    return new Copy(type, getTypeFormat(type), defaultValue, this);
}

inline vyr::SyncTag* ForeignDevice::sendData(const void* source, DeviceBuffer* target, std::size_t offset,
                                             std::size_t count, bool /*blocking*/) {
    std::memcpy(static_cast<Copy*>(target)->row(offset), source, count * target->getFormat()->getSize());
    rowsSent += count;
    return nullptr;
}

inline vyr::SyncTag* ForeignDevice::receiveData(void* target, DeviceBuffer* source, std::size_t offset,
                                                std::size_t count, bool /*blocking*/) {
    std::memcpy(target, static_cast<Copy*>(source)->row(offset), count * source->getFormat()->getSize());
    rowsReceived += count;
    return nullptr;
}

/// A 32-bit real as a big-endian device holds it, worked out by hand.
inline std::array<std::byte, 4> bigEndian(float value) {
    std::array<std::byte, 4> bytes;
    std::memcpy(bytes.data(), &value, 4);
    std::swap(bytes[0], bytes[3]);
    std::swap(bytes[1], bytes[2]);
    return bytes;
}

inline float fromBigEndian(const std::byte* row) {
    std::array<std::byte, 4> bytes;
    std::memcpy(bytes.data(), row, 4);
    std::swap(bytes[0], bytes[3]);
    std::swap(bytes[1], bytes[2]);
    float value;
    std::memcpy(&value, bytes.data(), 4);
    return value;
}

} // namespace vyrData::test
