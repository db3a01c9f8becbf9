#pragma once

#include <vyr/Container.h>
#include <vyr/HashTable.h>
#include <vyr/object/Component.h>
#include <vyr/value/AbstractValue.h>
#include <vyrData/CpuBuffer.h>

namespace vyrData {

class Attribute;
class EntityStorage;

/// A typed array that lives on every device that uses it, as one DeviceBuffer there.
///
/// Its element count and capacity are the child values "numElements" and "capacity", which may be bound like any
/// value; setting them resizes the buffer. The copy committed last is the reference, and each commit and each change
/// of size or capacity raises the revision. Another copy brings itself up to date when it is next updated:
///
///     const ref_ptr<Buffer> mass = new Buffer("mass", getFormat("Real"), nullptr);
///     mass->resize(100, true);
///     CpuBuffer* rows = mass->getCpuBuffer();
///     rows->update();
///     static_cast<double*>(rows->ptr())[7] = 2.0;
///     rows->commit();
///
/// A size or capacity whose rows this process could never hold is an Error, after which the buffer and its copies are
/// as they were; the value keeps the number that it was given. For a column, its entity storage reports that.
///
/// The Buffer owns its copies; an entity storage holds its columns, and a component the buffers it describes. Nothing
/// here locks: one thread at a time changes the size or the table of copies.
class VYR_EXPORT Buffer : public vyr::Component {
public:
    using UpdateEvent = vyr::Event1<Buffer*>;

    [[nodiscard]] static vyr::Model* ClassModel();

    // A type stands for its default format; without a default value, the format's is taken. Unnamed, it is "Buffer".
    Buffer(const vyr::Name& name, const AbstractType* type, const vyr::AbstractValue* defaultValue);
    Buffer(const vyr::Name& name, const AbstractFormat* format, const vyr::AbstractValue* defaultValue);
    Buffer(const AbstractType* type, const vyr::AbstractValue* defaultValue);
    Buffer(const AbstractFormat* format, const vyr::AbstractValue* defaultValue);

    [[nodiscard]] std::size_t size() const { return m_size; }
    [[nodiscard]] std::size_t capacity() const { return m_capacity; }
    [[nodiscard]] const AbstractType* getType() const { return m_type; }
    [[nodiscard]] const AbstractFormat* getFormat() const { return m_format; }
    [[nodiscard]] const vyr::AbstractValue* getDefaultValue() const { return m_defaultValue; }
    [[nodiscard]] std::size_t getRevision() const { return m_revision; }

    /// The entity storage whose column it is, or null.
    [[nodiscard]] EntityStorage* getStorage() const { return m_storage; }
    [[nodiscard]] const Attribute* getAttribute() const { return m_attribute; }

    /// The copy committed last, or null.
    [[nodiscard]] DeviceBuffer* getReference() const { return m_reference; }

    /// Rows per entity instance: 1 unless a value says otherwise.
    [[nodiscard]] std::size_t getElementArraySize() const;

    [[nodiscard]] vyr::AbstractValue* getNumElementsValue() const { return m_numElements; }
    [[nodiscard]] vyr::AbstractValue* getCapacityValue() const { return m_capacityValue; }
    [[nodiscard]] UpdateEvent& getUpdateEvent() { return m_updateEvent; }

    [[nodiscard]] bool hasDeviceBuffer(vyr::Device* device) const;

    /// The copy on the device, made on the first request. A new CPU copy is brought up to date at once; a copy on
    /// another device catches up when it is first updated.
    DeviceBuffer* getDeviceBuffer(vyr::Device* device);
    DeviceBuffer* getDeviceBuffer(vyr::Device* device) const;

    /// The copy on the CPU device, made on the first request.
    [[nodiscard]] CpuBuffer* getCpuBuffer() const;

    /// Adopts a copy, and joins it to the share group of a copy whose device it can share storage with.
    void registerDeviceBuffer(DeviceBuffer* deviceBuffer);

    /// The copy stays a child, but no longer belongs to the Buffer.
    void unregisterDeviceBuffer(DeviceBuffer* deviceBuffer);

    /// Sets "numElements". Rows added are filled with the default value when `initialize` is set.
    void resize(std::size_t n, bool initialize);

    /// Sets "capacity" when `n` is larger. A capacity never shrinks.
    void reserve(std::size_t n);

    void clear();

    /// Readies the copy on the device for `count` rows that the caller writes from row `first` on, without filling
    /// them. The caller resizes the Buffer afterwards.
    void presize(std::size_t count, std::size_t first, vyr::Device* device);

    /// Flips every copy that has a back buffer.
    void flip();

    /// Makes the container's elements live in the CPU copy: its buffer, size and capacity follow the Buffer's from now
    /// on. The container constructs and destroys its elements itself. Serves BufferProxyAllocator.
    void registerSharedContainer(vyr::Container* container);

    /// Empties the registered container's view. The argument is not consulted.
    void unregisterSharedContainer(vyr::Container* container);

    /// Writes the rows as text to the standard output.
    void print() const;

    /// The loader of "Buffer" elements: "name", "type" with an optional "format", or "value", then what configure()
    /// applies. The device is not used.
    [[nodiscard]] static Buffer* load(vyr::TiXmlElement* element, vyr::Device* device);

    /// Applies "name", "numElements" (an expression), "data" (a dump in the folder "buffers" beside the document) and
    /// the children "Value" whose "instance" is "numElements" or "capacity", in this order.
    void configure(vyr::TiXmlElement* element) override;

    /// Appends a "Buffer" element that configure() applies to this buffer, and writes the rows to "buffers" in the
    /// folder. Rows that hold addresses are left out.
    ///
    /// A dump holds the rows of the CPU copy as they lie in memory, with nothing before or between them. Its element
    /// count is the buffer's size when it is read back.
    void snapshot(vyr::TiXmlNode* parent, const vyr::VyrString& folder) const override;

protected:
    ~Buffer() override;

private:
    friend DeviceBuffer;
    friend class BufferProxyAllocator;
    friend EntityStorage;

    void init(const vyr::AbstractValue* defaultValue);

    // Each reports its own failure, after which the rows and the file are as they were.
    bool writeBinaryDump(const vyr::VyrString& file) const;
    bool readBinaryDump(const vyr::VyrString& file);

    /// Makes it a column of the storage, whose size and capacity it then follows.
    void connect(EntityStorage* storage, const Attribute* attribute);
    void setElementArraySize(const vyr::AbstractValue* source);

    void setReference(DeviceBuffer* deviceBuffer);
    [[nodiscard]] CpuBuffer* createCpuBuffer();

    /// Whether a size or capacity of `count` rows, for which `rows` are allocated, can not be held; the storage whose
    /// column it is reports it for all of its columns, or else this buffer does. Its size and capacity then stay.
    [[nodiscard]] bool refuses(std::size_t count, std::size_t rows, bool isCapacity);
    void resizeCallback(vyr::AbstractValue* value);
    void reserveCallback(vyr::AbstractValue* value);
    void setNumElements(std::size_t n);
    void setCapacity(std::size_t n);

    /// The smallest size since the last commit: the rows from it on are new to the other copies.
    [[nodiscard]] std::size_t getMinSize() const { return m_minSize; }

    [[nodiscard]] bool hasCreatedCpuBuffers() const;
    void findSoleCopy();
    void shareContainerView();

    UpdateEvent m_updateEvent{"UpdateEvent"};
    vyr::ref_ptr<vyr::AbstractValue> m_numElements;
    vyr::ref_ptr<vyr::AbstractValue> m_capacityValue;
    vyr::ref_ptr<vyr::AbstractValue> m_elementArraySize;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    std::size_t m_minSize = vyr::InvalidIndex;
    bool m_initialize = true;
    bool m_explicitInitialize = false;
    std::size_t m_revision = 0;
    EntityStorage* m_storage = nullptr;
    const Attribute* m_attribute = nullptr;
    const AbstractType* m_type;
    const AbstractFormat* m_format;
    const vyr::AbstractValue* m_defaultValue = nullptr;
    vyr::HashTable<vyr::Device*, vyr::ref_ptr<DeviceBuffer>> m_deviceBuffers;
    DeviceBuffer* m_soleCopy = nullptr; ///< The copy when there is one, which spares a resize the walk of the table.
    DeviceBuffer* m_reference = nullptr;
    mutable vyr::ref_ptr<CpuBuffer> m_cpuBuffer;
    vyr::Container* m_sharedContainer = nullptr;
    const vyr::AbstractValue::UpdateCallback m_resizeCallback = [this](vyr::AbstractValue* value) {
        resizeCallback(value);
    };
    const vyr::AbstractValue::UpdateCallback m_reserveCallback = [this](vyr::AbstractValue* value) {
        reserveCallback(value);
    };
};

} // namespace vyrData
