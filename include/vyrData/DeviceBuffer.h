#pragma once

#include <vyr/Callback.h>
#include <vyr/Event.h>
#include <vyr/IndexRange.h>
#include <vyr/object/Object.h>

#include <memory>

namespace vyr {
class AbstractValue;
class ArrayParameter;
class Device;
} // namespace vyr

namespace vyrData {

class AbstractFormat;
class AbstractType;
class Buffer;
class Channel;
class ShareHandle;

/// One copy of a Buffer, on one device.
///
/// The copy knows its size, its capacity and the revision of the Buffer it holds. Writers follow one pattern: get the
/// copy from the Buffer, update() it, write its rows, commit() it; readers update() it. Growth by resize() multiplies
/// the capacity by 1.5, and a capacity never shrinks. The owning Buffer keeps its copies alive; a copy does not keep
/// its Buffer alive. Nothing here locks: one thread at a time resizes, updates and commits, while kernel jobs only
/// touch rows.
class VYR_EXPORT DeviceBuffer : public vyr::Object {
public:
    using Initializer = vyr::Callback2<DeviceBuffer*, const vyr::IndexRangeT<std::size_t>&>;
    using ReallocationEvent = vyr::Event1<DeviceBuffer*>;

    [[nodiscard]] static vyr::Model* ClassModel();

    [[nodiscard]] const AbstractType* getType() const { return m_type; }

    /// Its element size is the size of a row.
    [[nodiscard]] const AbstractFormat* getFormat() const { return m_format; }
    [[nodiscard]] vyr::Device* getDevice() const { return m_device; }

    /// Null while it belongs to no Buffer.
    [[nodiscard]] Buffer* getAbstractBuffer() const { return m_abstractBuffer; }
    [[nodiscard]] ShareHandle* getShareHandle() const { return m_shareHandle; }

    [[nodiscard]] std::size_t size() const { return m_size; }
    [[nodiscard]] bool empty() const { return m_size == 0; }
    [[nodiscard]] std::size_t capacity() const { return m_capacity; }
    [[nodiscard]] std::size_t getNumBytes() const;

    [[nodiscard]] std::size_t getRevision() const { return m_revision; }

    /// Whether it holds another revision than its Buffer.
    [[nodiscard]] bool isDirty() const;

    /// Set while a task that uses it runs. The Buffer resizes active copies at once, and the others when they update.
    [[nodiscard]] bool isActive() const { return m_active; }

    /// The value that new rows are filled with; may be null.
    [[nodiscard]] const vyr::AbstractValue* getDefaultValue() const { return m_defaultValue.get(); }

    [[nodiscard]] ReallocationEvent& getReallocationEvent() { return m_reallocationEvent; }

    /// Replaces what fills new rows.
    void setInitializer(const Initializer& initializer) { m_initializer = initializer; }

    /// Without it, new rows keep whatever they hold.
    void setInitElements(bool initElements) { m_initElements = initElements; }

    /// Allocates exactly `n` rows, when it has fewer. Fires the "ReallocationEvent" and updates the bindings.
    void reserve(std::size_t n);

    /// Grows the capacity to 1.5 times `n` when it is below `n`, and fills the rows added with `initialize`. Rows given
    /// up by shrinking are kept as they are.
    void resize(std::size_t n, bool initialize);

    /// Runs the initializer on the rows, unless setInitElements(false).
    void initialize(const vyr::IndexRangeT<std::size_t>& range);

    /// Tells the bound array parameters that memory or size changed, and points their arrays at the rows.
    void triggerBindingUpdates();

    /// Makes this copy the reference of its Buffer, with a new revision. It must belong to a Buffer.
    void commit();

    /// Brings it up to the revision of its Buffer: size, capacity, new rows and data. Does nothing when it is there.
    void update();

    /// Exchanges the storage with another copy, and commits both, which may throw.
    void swap(DeviceBuffer* other); // NOLINT(bugprone-exception-escape)

    /// Swaps with the back buffer when one of the two holds the Buffer's revision.
    void flip();

    /// Copies all rows of another copy of the same type into this one.
    void read(const DeviceBuffer* source);

    /// Resizes to `count` rows and converts them from `source`, which holds elements of `sourceFormat`.
    virtual void read(const void* source, std::size_t count, const AbstractFormat* sourceFormat) = 0;

    /// Prints the owning Buffer.
    void print() const;

    /// Not supported: ends the process.
    [[noreturn]] void print(const vyr::IndexRangeT<std::size_t>& range) const;

    [[nodiscard]] bool hasBackBuffer() const { return m_backBuffer != nullptr; }

    /// Ends the process when there is none.
    [[nodiscard]] DeviceBuffer* getBackBuffer() const;

    /// "back" is the back buffer.
    [[nodiscard]] Object* getResourceImpl(const vyr::Path& path, vyr::Model* model) override;

protected:
    /// Allocates nothing. The default value may be null.
    DeviceBuffer(const AbstractType* type, const AbstractFormat* format, const vyr::AbstractValue* defaultValue,
                 vyr::Device* device, const Initializer& initializer);
    ~DeviceBuffer() override;

    /// Makes the storage hold `capacity` rows, keeping the present ones when `keep` is set.
    virtual void reallocate(std::size_t capacity, bool keep) = 0;

    /// Exchanges the storage with another copy of the same kind.
    virtual void swapImplementation(DeviceBuffer* other) = 0;

    virtual void setAbstractBuffer(Buffer* buffer) { m_abstractBuffer = buffer; }

    /// Makes the next update() catch up with the Buffer, whatever revision it last took. A copy that moves to another
    /// Buffer needs this: the revisions of two Buffers may well be the same.
    void forgetRevision() { m_revision = ~std::size_t(0); }

    void setActive(bool active) { m_active = active; }

    // Array parameters register themselves while they are bound to this copy. One listed twice is told twice.
    void addBinding(vyr::ArrayParameter* parameter);
    void removeBinding(vyr::ArrayParameter* parameter);
    [[nodiscard]] const vyr::VectorPOD<vyr::ArrayParameter*>& getBindings() const { return m_bindings; }

    /// Whether reallocate() keeps the rows.
    [[nodiscard]] bool keepsContents() const { return m_keepContents; }

    /// Whether reallocate() keeps the rows up to the capacity, and not only up to the size.
    [[nodiscard]] bool keepsAllRows() const;

    void setCapacity(std::size_t capacity) { m_capacity = capacity; }
    void setSize(std::size_t size) { m_size = size; }

private:
    friend Buffer;
    friend class ArrayAllocator;
    friend class BufferProxyAllocator;
    friend ShareHandle;
    friend vyr::ArrayParameter;

    /// Whether both are in one share group, whose bridge can hand the storage over.
    [[nodiscard]] bool sharesStorageWith(const DeviceBuffer* other) const;

    /// The first `count` rows, through the kept channel.
    void copyFrom(const DeviceBuffer* source, std::size_t count);

    ReallocationEvent m_reallocationEvent{"ReallocationEvent"};
    vyr::ref_ptr<ShareHandle> m_shareHandle;
    const AbstractType* m_type;
    const AbstractFormat* m_format;
    vyr::ref_ptr<vyr::Device> m_device;
    Buffer* m_abstractBuffer = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    std::size_t m_revision = 0;
    bool m_active = false;
    vyr::ref_ptr<const vyr::AbstractValue> m_defaultValue;
    Initializer m_initializer;
    vyr::VectorPOD<vyr::ArrayParameter*> m_bindings;
    vyr::ref_ptr<DeviceBuffer> m_backBuffer;

    /// Set by the Buffer for the CPU copy of an entity storage, which fills its own rows.
    bool m_storageManaged = false;
    bool m_keepAllRows = false; ///< Set by an array allocator for its elements, whose blocks lie beyond the size.
    bool m_keepContents = true;
    bool m_initElements = true;

    /// Kept, with its staging blocks, so that catching up again allocates nothing.
    std::unique_ptr<Channel> m_channel;
};

} // namespace vyrData
