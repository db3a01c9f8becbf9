#pragma once

#include <vyr/object/Component.h>
#include <vyrData/format/AbstractFormat.h>

namespace vyrData {
class DeviceBuffer;
}

namespace vyr {

class SyncTag;

/// A place where data lives and tasks run. It has a byte order, and a format that it prefers for each type.
///
/// A kind of device makes the copies of Buffers that live on it, and moves rows between them and host memory. Offsets
/// and counts are in rows of the device buffer; the host pointer is the first row that is sent or received.
class VYR_EXPORT Device : public Component {
public:
    enum Type : std::int32_t { CPU = 0, OPENGL = 2, REMOTE = 4, GROUP = 5 };

    /// Peers exchange these numbers.
    enum ByteOrder : std::int32_t { LITTLE_ENDIAN_ORDER = 0, BIG_ENDIAN_ORDER = 1, UNKNOWN_ORDER = 2 };

    [[nodiscard]] static Model* ClassModel();

    /// The loader of the tag "Device". Only a device of the type "Network" can be described.
    [[nodiscard]] static Device* load(TiXmlElement* element, Device* device);

    Device(const Name& name, Type type, const VyrString& implementationName, ByteOrder byteOrder);
    Device(const Device&) = default;
    Device& operator=(const Device&) = default;

    [[nodiscard]] Type getType() const { return m_type; }

    /// The implementation name, such as "CPU".
    [[nodiscard]] const VyrString& getTypeName() const { return m_implementationName; }

    [[nodiscard]] ByteOrder getByteOrder() const { return m_byteOrder; }

    void setTypeFormat(const vyrData::AbstractType* type, const vyrData::AbstractFormat* format);

    /// An Error when there is no such format.
    void setTypeFormat(const VyrString& typeName, const VyrString& formatName);

    /// The type's default format, unless another has been set.
    [[nodiscard]] const vyrData::AbstractFormat* getTypeFormat(const vyrData::AbstractType* type) const;

    /// A new, empty copy for a Buffer. The default value may be null.
    [[nodiscard]] virtual vyrData::DeviceBuffer* createBuffer(const vyrData::AbstractType* type,
                                                              const vyrData::AbstractFormat* format,
                                                              const AbstractValue* defaultValue) = 0;

    // These fill new rows with the format's default value. Without a format, the device's for the type is taken.
    [[nodiscard]] vyrData::DeviceBuffer* createBuffer(const vyrData::AbstractType* type,
                                                      const vyrData::AbstractFormat* format);
    [[nodiscard]] vyrData::DeviceBuffer* createBuffer(const vyrData::AbstractType* type);
    [[nodiscard]] vyrData::DeviceBuffer* createBuffer(const VyrString& typeName);
    [[nodiscard]] vyrData::DeviceBuffer* createBuffer(const VyrString& typeName, const VyrString& formatName);

    /// Writes `count` rows from host memory into the target's rows from `offset` on. Returns the tag to wait for, or
    /// null when it has blocked until the rows arrived.
    virtual SyncTag* sendData(const void* source, vyrData::DeviceBuffer* target, std::size_t offset, std::size_t count,
                              bool blocking) = 0;

    /// Reads `count` rows of the source from `offset` on into host memory.
    virtual SyncTag* receiveData(void* target, vyrData::DeviceBuffer* source, std::size_t offset, std::size_t count,
                                 bool blocking) = 0;

protected:
    ~Device() override = default;

    void setByteOrder(ByteOrder byteOrder) { m_byteOrder = byteOrder; }

private:
    Type m_type;
    VyrString m_implementationName;
    ByteOrder m_byteOrder;
    HashTable<const vyrData::AbstractType*, const vyrData::AbstractFormat*> m_typeFormats;
};

} // namespace vyr
