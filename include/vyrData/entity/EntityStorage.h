#pragma once

#include <vyr/Callback.h>
#include <vyr/IndexRange.h>
#include <vyr/object/Component.h>
#include <vyr/value/Value.h>
#include <vyrData/attribute/AttributeContainer.h>
#include <vyrData/entity/EntityModel.h>

#include <iosfwd>
#include <utility>

namespace vyr {
class Device;
}

namespace vyrData {

class ArrayAllocator;
class Buffer;
class CpuBuffer;
class DeviceBuffer;

template <typename T>
class Array;

/// The instances of one entity, as packed rows: one Buffer per attribute, where row r of each belongs to one instance.
///
/// Rows [0, size()) are the live instances, so a kernel runs over a plain index range of plain columns. Each instance
/// also has an id that stays the same for its life: the instance table maps ids to rows, and the column "instance"
/// holds each row's own EntityPtr, which maps rows back to ids. Destroying an instance moves the last row into its
/// place. The values "numElements" and "capacity" are the count and the room; the columns follow them.
///
///     const ref_ptr<EntityStorage> bodies = new EntityStorage(getEntity("Physics.Body"), 64);
///     bodies->createAllCpuBuffers();
///     EntityPtr body = bodies->createInstance();
///     double* mass = static_cast<double*>(bodies->getCpuBuffer(massAttribute)->ptr());
///
/// Operations that move rows take every column that exists along, on whichever device its newest copy lies, and commit
/// it on the CPU. Its parent component, a thread or a pointer holds it, and it holds its entity and its columns. A
/// storage takes no lock: one thread at a time changes it.
class VYR_EXPORT EntityStorage : public vyr::Component, public AttributeContainer {
public:
    using BufferTable = vyr::HashTable<const Attribute*, vyr::ref_ptr<Buffer>>;
    using Pairs = vyr::VectorPOD<std::pair<std::size_t, std::size_t>>;

    [[nodiscard]] static vyr::Model* ClassModel();

    /// The entity must not be null. The storage starts empty, with room for `capacity` instances.
    EntityStorage(EntityModel* entity, const vyr::Name& name, std::size_t capacity);

    /// Named after the entity.
    EntityStorage(EntityModel* entity, std::size_t capacity);

    /// The loader of the tag "Storage". With "proxy" it gives a pointer of that bind path instead of a storage.
    [[nodiscard]] static vyr::Object* load(vyr::TiXmlElement* element, vyr::Device* device);

    /// Reads "name", the children "Value", "capacity" and "numElements".
    void configure(vyr::TiXmlElement* element) override;

    [[nodiscard]] std::size_t size() const { return m_size; }
    [[nodiscard]] bool empty() const { return m_size == 0; }
    [[nodiscard]] std::size_t capacity() const { return m_capacity ? std::size_t(m_capacity->get()) : 0; }
    [[nodiscard]] EntityModel* getEntity() const { return m_entity.get(); }
    [[nodiscard]] const BufferTable& getBuffers() const { return m_buffers; }

    /// Entry id is the row of the instance of that id.
    [[nodiscard]] const vyr::VectorPOD<std::uint64_t>& getInstanceTable() const { return m_instanceTable; }
    [[nodiscard]] std::size_t idToIndex(std::size_t id) const { return m_instanceTable[id]; }
    [[nodiscard]] std::size_t indexToId(std::size_t index) const { return instanceRows()[index].getId(); }

    /// The instance in that row.
    [[nodiscard]] EntityPtr getInstance(std::size_t index) const;

    /// A view of the column "instance", row 0 onwards.
    [[nodiscard]] Array<EntityPtr> getInstances() const;

    /// The attribute's column, made on first use; null for a shared attribute, and for an attribute or a name that the
    /// entity lacks.
    Buffer* getBuffer(const Attribute* attribute);
    Buffer* getBuffer(const vyr::VyrString& name);

    /// The column's copy on the device.
    DeviceBuffer* getBuffer(const Attribute* attribute, vyr::Device* device);
    DeviceBuffer* getBuffer(const vyr::VyrString& name, vyr::Device* device);

    /// Whether the column has a copy on the device already. Makes nothing.
    [[nodiscard]] bool hasBuffer(const Attribute* attribute, vyr::Device* device) const;
    [[nodiscard]] bool hasBuffer(const vyr::VyrString& name, vyr::Device* device) const;

    /// The CPU copy of the column of that attribute or id; null where there is none yet.
    [[nodiscard]] CpuBuffer* getCpuBuffer(const Attribute* attribute) const;
    [[nodiscard]] CpuBuffer* getCpuBuffer(std::size_t id) const;

    /// Makes every column and its CPU copy, once; the storage keeps them in step from then on.
    void createAllCpuBuffers();
    [[nodiscard]] bool hasCreatedCpuBuffers() const { return m_hasCreatedCpuBuffers; }

    // On every CPU copy there is.
    void updateAllCpuBuffers();
    void commitAllCpuBuffers();
    void useAllCpuBuffers();

    /// Flips every column.
    void flip();

    /// Sets the count; new rows get default values only when asked to.
    void resize(std::size_t count, bool initialize);

    /// Never lowers the capacity.
    void reserve(std::size_t capacity);

    /// Frees every instance. The ids stay in their rows, so the next instances get the ids of rows 0, 1, 2 ...
    void clear();

    /// Readies the columns' copies on the device for `count` rows that it writes from row `first` on, and takes the
    /// count as the size without telling the value "numElements". Returns the capacity.
    std::size_t presize(std::size_t count, std::size_t first, vyr::Device* device);

    /// In the first free row, whose id is a new one, or else the one destroyed last.
    EntityPtr createInstance();

    /// Rows [size(), size() + n). More than 1000 make room for exactly as many, at once.
    EntityRange createInstances(std::size_t n);

    /// Moves the last row into its place. An id that is not live, or a pointer into another storage, is an Error, and
    /// changes nothing.
    void destroyInstance(std::size_t id);
    void destroyInstance(const EntityPtr& pointer);

    /// Destroys n distinct live instances of this storage together. Anything else is an Error, and changes nothing.
    void destroyInstances(const EntityPtr* pointers, std::size_t n);

    /// Moves the instance behind the others, and lowers the size without telling the value "numElements".
    void preDestroy(const EntityPtr& pointer);

    /// The same for the rows of a range, which must lie below the size.
    void preDestroy(vyr::IndexRangeT<std::size_t> range);

    /// Exchanges the rows of each pair, in order, in every column.
    void swapInstances(const Pairs& pairs);

    /// Copies the values of an instance into the instance of `targetId` in the target, a storage of the same entity.
    /// Vectors are copied by their contents; an array attribute cannot be copied, which throws.
    EntityPtr copyInstance(std::size_t id, EntityStorage* target, std::size_t targetId);

    /// Into a new instance of the target.
    EntityPtr copyInstance(std::size_t id, EntityStorage* target);

    /// Into a new instance of the target, and destroys this one.
    EntityPtr transferInstance(std::size_t id, EntityStorage* target);

    /// Takes the source's size and values, but keeps the ids of its own rows. An array attribute cannot be copied,
    /// which throws.
    void copy(const EntityStorage* source);

    /// Ends the process when the instance table and the column "instance" disagree.
    void verifyConsistency() const;

    /// The bytes of its instances on the CPU.
    [[nodiscard]] std::size_t getNumBytes() const;

    void print(std::ostream& stream) const;
    void print() const;

    /// Appends an element "storage" with its entity and capacity, and makes a folder of its name in the current one;
    /// a name that would lead elsewhere is an Error. It writes no rows.
    void save(vyr::TiXmlElement* parent) const override;

    /// "name.attribute" leads to the attribute's column.
    [[nodiscard]] vyr::Object* getResourceImpl(const vyr::Path& path, vyr::Model* model) override;

    /// For a column, when its CPU copy is made.
    void registerCpuBuffer(CpuBuffer* buffer);

    /// Whether the count, or the room, that the value "numElements", or "capacity", asks for is more than this process
    /// can hold. The storage then reports it and stays as it was; its columns ask this before they follow the value.
    [[nodiscard]] bool refusesCount() const;
    [[nodiscard]] bool refusesCapacity() const;

    /// Whether rows that the count adds get default values.
    [[nodiscard]] bool getInitNewInstances() const { return m_initNewInstances; }

protected:
    /// For a class of its own: an empty storage of no entity, without "numElements" and "capacity".
    explicit EntityStorage(const vyr::Name& name);
    ~EntityStorage() override;

    void describe(std::ostream& stream) const override;

private:
    friend EntityModel;

    void init(std::size_t capacity);
    void addSharedChildren();
    void addSharedValue(const SharedAttribute* attribute);

    /// The bytes of one instance in all columns and the id table; the largest count when they overflow.
    [[nodiscard]] std::size_t bytesPerInstance() const;
    void reportRefusal(std::size_t count) const;

    void resizeCallback(vyr::AbstractValue* value);
    void reserveCallback(vyr::AbstractValue* value);
    void renewRows(std::size_t begin, std::size_t end);
    void growVectorRows(vyr::AbstractValue* value);
    void initializeInstances(std::size_t begin, std::size_t end);

    /// The entity, or one that it derives from, has gained an attribute at that id.
    void attributeInserted(Attribute* attribute);

    [[nodiscard]] const EntityPtr* instanceRows() const;
    [[nodiscard]] EntityPtr* instanceRows();
    void swapInstanceRows(std::size_t row1, std::size_t row2);

    /// Brackets changes to the column "instance".
    template <typename Change>
    void changeInstanceRows(Change change);

    /// Every column but "instance", each up to date on the CPU.
    template <typename Visit>
    void forEachColumn(Visit visit);
    void listColumns();

    [[nodiscard]] bool isLive(std::size_t id) const;
    [[nodiscard]] bool isOfEntity(const Attribute* attribute) const;
    [[nodiscard]] bool refuseOtherEntity(const EntityStorage* target) const;
    void refuseArrays() const;
    void reportDead(std::size_t id) const;

    void makeElementBuffer(Buffer* buffer, const ContainerAttribute* attribute);
    void makeVectorRows(CpuBuffer* rows, CpuBuffer* elements);

    void printIdIndexTable() const;

    vyr::ref_ptr<vyr::Value<std::uint64_t>> m_numElements;
    vyr::ref_ptr<vyr::Value<std::uint64_t>> m_capacity;
    std::size_t m_size = 0;
    std::size_t m_initializedCapacity = 0;
    bool m_initNewInstances = true;
    bool m_isExplicitResize = false;
    bool m_hasCreatedCpuBuffers = false;
    vyr::ref_ptr<EntityModel> m_entity;
    BufferTable m_buffers;

    /// A column that rows move in: a buffer of m_buffers other than "instance".
    struct Column {
        const Attribute* attribute;
        Buffer* buffer;
        bool holdsVectors;
    };
    vyr::VectorPOD<Column> m_columns; ///< In the order of m_buffers, which the moves keep.
    bool m_hasOwningColumns = false;  ///< Whether a column's rows own something, which a shrink gives back.
    vyr::Vector<vyr::ref_ptr<CpuBuffer>> m_cpuBuffers; ///< By attribute id.
    vyr::ref_ptr<CpuBuffer> m_instanceCpuBuffer;
    vyr::Vector<vyr::ref_ptr<ArrayAllocator>> m_arrayAllocators;     ///< One for each vector column.
    vyr::Vector<vyr::ref_ptr<vyr::Referenced>> m_arrayViewFollowers; ///< One for each array column.
    vyr::VectorPOD<std::uint64_t> m_instanceTable;
    vyr::Callback1<vyr::AbstractValue*> m_resizeCallback;
    vyr::Callback1<vyr::AbstractValue*> m_reserveCallback;
    vyr::Callback1<vyr::AbstractValue*> m_growVectorRowsCallback; ///< Runs before the columns follow the capacity.
};

} // namespace vyrData
