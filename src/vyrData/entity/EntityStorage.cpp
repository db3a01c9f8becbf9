/*
 * Keeps the instances of one entity as rows of one column per attribute, with the live instances
 * in the rows below m_size. An id stays with its instance while the row may change:
 * m_instanceTable maps ids to rows and the instance column maps rows back to ids, so the two must
 * change together. Creating and resizing set the values m_numElements and m_capacity, whose
 * callbacks make room, hand out ids and set m_size. Destroying fills the holes with rows from the
 * end, first in the instance column, then in the others through Rows. Columns are made when they
 * are first asked for.
 */
#include <vyrData/entity/EntityStorage.h>

#include <vyr/Initializer.h>
#include <vyr/Logger.h>
#include <vyr/device/CpuDevice.h>
#include <vyr/object/XmlError.h>
#include <vyr/object/XmlLoaderRegistrator.h>
#include <vyr/scheduler/ScratchPad.h>
#include <vyr/value/Pointer.h>
#include <vyrData/Array.h>
#include <vyrData/Buffer.h>
#include <vyrData/CpuBuffer.h>
#include <vyrData/entity/ArrayAllocator.h>
#include <vyrData/format/Element.h>
#include <vyrIO/FileSystem.h>

#include "vyr/object/Descriptions.h"
#include "vyrData/Rows.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace vyrData {

using vyr::AbstractValue;
using vyr::IndexRangeT;
using vyr::Name;
using vyr::Path;
using vyr::ref_ptr;
using vyr::TiXmlElement;
using vyr::VyrString;

namespace {

// createInstances reserves its exact room up front when it is asked for more than this many.
constexpr std::size_t BULK_CREATION = 1000;
// The room of shared storages, and of a loaded storage until its description asks for more.
constexpr std::size_t DEFAULT_CAPACITY = 64;
// The upper limit for the elements that the buffer of a container column starts with.
constexpr std::size_t ELEMENT_BUFFER_ROWS = 32;

/// Plain rows are exchanged through this much stack at a time.
constexpr std::size_t SWAP_CHUNK = 4096;

/// Room on the stack for one element that is not plain.
constexpr std::size_t ELEMENT_ROOM = 256;

const vyr::InitializerRegistrator s_model(&EntityStorage::ClassModel);
const vyr::XmlLoaderRegistrator s_loader("Storage", &EntityStorage::load);

using Range = IndexRangeT<std::size_t>;

/// The row of a vector column, whatever its elements.
using Header = vyrData::Vector<int, ArrayAllocator::Proxy>;

/// One column's CPU copy, seen as rows of k elements.
///
/// Rows of a format that is not plain are copied through the format. The vectors of a vector column own nothing that
/// depends on where they lie, and their allocator follows only the rows of the column, so they move as bytes.
class Rows {
public:
    // The data address is taken once, so a Rows must not be used after its column has been
    // reallocated. That is why the methods below build one for each use and do not keep it.
    Rows(CpuBuffer* buffer, std::size_t elementsPerRow, bool holdsVectors = false)
        : m_format(buffer->getFormat()), m_elementsPerRow(elementsPerRow),
          m_rowBytes(m_format->getSize() * elementsPerRow), m_data(static_cast<std::byte*>(buffer->ptr())),
          m_buffer(buffer), m_movesAsBytes(m_format->isPlain() || holdsVectors), m_holdsVectors(holdsVectors) {}

    [[nodiscard]] std::byte* at(std::size_t row) const { return m_data + row * m_rowBytes; }

    /// Copies one row over another; for elements that own something, through their own copy.
    void copy(std::size_t target, std::size_t source) const { copyFrom(at(target), at(source)); }

    // Two rows of a column either coincide or lie apart, so the address test is enough to keep
    // memcpy from overlapping. Elements that are not plain are copied over existing ones, so the
    // target must already hold valid elements.
    void copyFrom(std::byte* target, const std::byte* source) const {
        if (target == source)
            return;
        if (m_format->isPlain())
            std::memcpy(target, source, m_rowBytes);
        else
            m_format->copyElements(target, source, m_elementsPerRow);
    }

    /// Moves a row, and leaves the source as a new row would be: what the target owned is given back.
    void move(std::size_t target, std::size_t source) const {
        if (target == source)
            return;
        // Without vectors a move is a copy, after which elements that own something are renewed at
        // the source. Plain rows keep their old bytes there, since they hold nothing to give back.
        if (!m_holdsVectors) {
            copy(target, source);
            if (!m_format->isPlain())
                renew(source);
            return;
        }
        // The target's vectors must give their blocks back before their bytes are overwritten, or
        // nothing would refer to those blocks any more.
        m_format->destroyElements(at(target), m_elementsPerRow);
        std::memcpy(at(target), at(source), m_rowBytes);
        auto* moved = reinterpret_cast<Header*>(at(target));
        // After the memcpy both rows refer to the same blocks. The source gets fresh empty vectors
        // without a destructor call, because destroying the old ones would free what the target
        // now owns.
        for (std::size_t i = 0; i < m_elementsPerRow; ++i)
            new (at(source) + i * sizeof(Header)) Header(moved[i].allocator());
    }

    void swap(std::size_t row1, std::size_t row2) const {
        if (row1 == row2)
            return;
        // Vectors are exchanged as bytes although their format is not plain, so no block is
        // allocated or copied.
        if (m_movesAsBytes)
            swapBytes(at(row1), at(row2), m_rowBytes);
        else
            swapElements(at(row1), at(row2));
    }

    /// Gives a row that is not plain its default elements again.
    void renew(std::size_t row) const {
        // The range counts elements, not rows: row 4 with 3 elements per row gives [12, 15).
        m_buffer->initialize(Range(row * m_elementsPerRow, (row + 1) * m_elementsPerRow));
    }

private:
    // Rows of any length pass through a fixed buffer: 10000 bytes go in chunks of 4096, 4096 and
    // 1808. The two rows must not overlap, which swap ensures by returning early for equal rows.
    static void swapBytes(std::byte* a, std::byte* b, std::size_t bytes) {
        std::array<std::byte, SWAP_CHUNK> temporary;
        for (std::size_t done = 0; done < bytes; done += SWAP_CHUNK) {
            const std::size_t chunk = std::min(SWAP_CHUNK, bytes - done);
            std::memcpy(temporary.data(), a + done, chunk);
            std::memcpy(a + done, b + done, chunk);
            std::memcpy(b + done, temporary.data(), chunk);
        }
    }

    // Elements that own something are exchanged through three copies by their format, so that each
    // place owns what it holds at every step. The temporary lives for the whole row and is
    // overwritten for each element.
    void swapElements(std::byte* a, std::byte* b) const {
        alignas(std::max_align_t) std::array<std::byte, ELEMENT_ROOM> room;
        const Element temporary(m_format, room);
        const std::size_t size = m_format->getSize();
        for (std::size_t i = 0; i < m_elementsPerRow; ++i) {
            m_format->copyElement(temporary.ptr(), a + i * size);
            m_format->copyElement(a + i * size, b + i * size);
            m_format->copyElement(b + i * size, temporary.ptr());
        }
    }

    // The initializer list computes m_rowBytes from m_format, so m_format must stay declared
    // before it: members are initialized in the order of their declaration.
    const AbstractFormat* m_format;
    std::size_t m_elementsPerRow;
    std::size_t m_rowBytes;
    std::byte* m_data;
    CpuBuffer* m_buffer;
    bool m_movesAsBytes;
    bool m_holdsVectors;
};

/// Points the views in the rows of an array column at their elements again when those move.
class ArrayViewFollower : public vyr::Referenced {
public:
    // The callback captures this, so the destructor has to take it out of the event again. The two
    // references keep the buffers alive until that is done.
    ArrayViewFollower(CpuBuffer* views, CpuBuffer* elements) : m_views(views), m_elements(elements) {
        m_elements->getReallocationEvent().addCallback(&m_callback);
    }

protected:
    ~ArrayViewFollower() override { m_elements->getReallocationEvent().removeCallback(&m_callback); }

private:
    // The views lie in the rows and are changed in place, hence the update before and the commit
    // after. Views that are not valid are passed over.
    void follow() {
        m_views->update();
        auto* views = static_cast<AbstractArray*>(m_views->ptr());
        for (std::size_t row = 0; row < m_views->size(); ++row) {
            if (views[row].isValid())
                views[row].sync();
        }
        m_views->commit();
    }

    const ref_ptr<CpuBuffer> m_views;
    const ref_ptr<CpuBuffer> m_elements;
    const vyr::Callback1<DeviceBuffer*> m_callback = [this](DeviceBuffer*) { follow(); };
};

// Returns the first array attribute, or null when there is none. refuseArrays uses it to name the
// attribute in its message.
const ArrayAttribute* arrayAttributeOf(const EntityModel* entity) {
    for (const Attribute* attribute : entity->getAttributes()) {
        if (const auto* array = dynamic_cast<const ArrayAttribute*>(attribute))
            return array;
    }
    return nullptr;
}

} // namespace

vyr::Model* EntityStorage::ClassModel() {
    // The static is initialized on the first call, so the model exists however early another
    // static initializer asks for it.
    static vyr::Model* const s_classModel = vyr::createBuiltinModel("Storage", vyr::Component::ClassModel());
    return s_classModel;
}

EntityStorage::EntityStorage(EntityModel* entity, const Name& name, std::size_t capacity)
    : vyr::Component(name, ClassModel()), m_entity(entity) {
    init(capacity);
}

// A null entity must not be asked for its name here; the assertion in init deals with it.
EntityStorage::EntityStorage(EntityModel* entity, std::size_t capacity)
    : EntityStorage(entity, entity ? entity->getName() : Name(), capacity) {}

// Without an entity init does not run, so the two values, the instance column and the entity stay
// null. The destructor and describe test for that.
EntityStorage::EntityStorage(const Name& name) : vyr::Component(name, ClassModel()) {}

// The callbacks are members of this object, while the values are reference counted and may outlive
// it. They are therefore removed before the members go.
EntityStorage::~EntityStorage() {
    if (m_entity)
        m_entity->removeStorage(this);
    if (m_numElements)
        m_numElements->getUpdateEvent().removeCallback(&m_resizeCallback);
    if (m_capacity) {
        m_capacity->getUpdateEvent().removeCallback(&m_reserveCallback);
        m_capacity->getUpdateEvent().removeCallback(&m_growVectorRowsCallback);
    }
}

void EntityStorage::init(std::size_t capacity) {
    m_numElements = new vyr::Value<std::uint64_t>("numElements", 0);
    m_capacity = new vyr::Value<std::uint64_t>("capacity", 0);
    VYR_ASSERT(m_entity);

    // The columns find the two values among the children, and their callbacks run before the storage's.
    addObject(m_numElements.get());
    addObject(m_capacity.get());
    Buffer* instances = getBuffer(EntityModel::instanceAttribute);
    m_instanceCpuBuffer = instances->getCpuBuffer();
    // The instance rows get their contents from initializeInstances, so the column must neither
    // fill new rows with defaults nor run an initializer of its own over them.
    m_instanceCpuBuffer->setInitElements(false);
    m_instanceCpuBuffer->setInitializer([](DeviceBuffer*, const Range&) {});
    m_instanceTable.resize(capacity);

    m_growVectorRowsCallback = [this](AbstractValue* value) { growVectorRows(value); };
    // This callback has to run before the vector columns react to the new capacity, or they would
    // already have grown by themselves. It is therefore put first, although the columns may have
    // registered earlier.
    m_capacity->getUpdateEvent().addCallbackFirst(&m_growVectorRowsCallback);
    m_resizeCallback = [this](AbstractValue* value) { resizeCallback(value); };
    m_reserveCallback = [this](AbstractValue* value) { reserveCallback(value); };
    m_numElements->getUpdateEvent().addCallback(&m_resizeCallback);
    m_capacity->getUpdateEvent().addCallback(&m_reserveCallback);

    // The capacity is set after the callbacks are in place, because reserveCallback is what fills
    // the id table and the instance rows.
    if (capacity > m_capacity->get())
        m_capacity->set(capacity);
    addSharedChildren();
    // The entity learns of the storage last, when its columns, values and shared children are
    // complete.
    m_entity->addStorage(this);
}

void EntityStorage::addSharedChildren() {
    // A storage of an entity among its own shared storages would be made for ever.
    const vyr::BuildScope build("Storage of", m_entity->getPath());
    for (Attribute* attribute : m_entity->getAttributes()) {
        if (const auto* shared = dynamic_cast<const SharedAttribute*>(attribute))
            addSharedValue(shared);
    }
    for (const EntityModel::SharedBuffer& declaration : m_entity->getSharedBuffers())
        addObject(new Buffer(declaration.name, declaration.format, nullptr));
    for (const EntityModel::SharedStorage& declaration : m_entity->getSharedStorages())
        addObject(new EntityStorage(declaration.entity, declaration.name, DEFAULT_CAPACITY));
}

void EntityStorage::addSharedValue(const SharedAttribute* attribute) {
    const ref_ptr<AbstractValue> value = new AbstractValue(attribute->getName(), attribute->getType());
    value->setExpression(attribute->getExpression());
    // When the expression gives the value no data, the default fills it.
    if (!value->ptr())
        value->setDefaultValue();
    addObject(value.get());
}

// Growing and shrinking

std::size_t EntityStorage::bytesPerInstance() const {
    // Sums the bytes of a row over the columns made so far, starting from a fixed eight. A column
    // of one 12-byte element and one of three 4-byte elements add 12 + 12 to that. The sum grows
    // as further columns are made.
    std::size_t bytes = sizeof(std::uint64_t);
    for (const auto& [attribute, buffer] : m_buffers)
        bytes = rows::plus(bytes, rows::times(buffer->getFormat()->getSize(), buffer->getElementArraySize()));
    return bytes;
}

// Only a growth allocates, so only a count beyond the room can be refused. The columns follow the value before the
// storage does, and each of them asks this first.
bool EntityStorage::refusesCount() const {
    const std::size_t count = m_numElements->get();
    return count > m_initializedCapacity && !rows::fit(rows::grown(count), bytesPerInstance());
}

// Takes the room as it is given, whereas refusesCount tests the larger room that rows::grown makes
// of a count.
bool EntityStorage::refusesCapacity() const {
    const std::size_t room = m_capacity->get();
    return room > m_initializedCapacity && !rows::fit(room, bytesPerInstance());
}

void EntityStorage::reportRefusal(std::size_t count) const {
    VYR_ERROR() << getPath() << ": Can not hold " << count << " instances of " << bytesPerInstance() << " bytes";
}

void EntityStorage::resizeCallback(AbstractValue* /*value*/) {
    // A count from a description may be anything, "-1" among them, for which no column could make room.
    const std::size_t count = m_numElements->get();
    // A refused count leaves m_size and the rows as they were, although m_numElements keeps the
    // refused number. The explicit mark is cleared so that it does not carry over to the next
    // change.
    if (refusesCount()) {
        m_isExplicitResize = false;
        return reportRefusal(count);
    }
    // Shrinking from 10 to 7 renews the rows 7, 8 and 9. This needs the old m_size, so it comes
    // before the assignment below.
    if (count < m_size)
        renewRows(count, m_size);
    // Setting the capacity runs its callbacks at once, so the new rows have ids before m_size
    // takes them in.
    if (count > m_capacity->get()) {
        const std::size_t room = rows::grown(count);
        if (room > m_capacity->get())
            m_capacity->set(room);
    }
    // A choice made by resize or copy stays in m_initNewInstances; a count set in another way puts
    // it back to true.
    if (!m_isExplicitResize)
        m_initNewInstances = true;
    m_isExplicitResize = false;
    m_size = count;

    // The allocator of a vector column follows the vectors of the rows below the size, so those rows must be there.
    for (const ref_ptr<ArrayAllocator>& allocator : m_arrayAllocators)
        allocator->getArrayBuffer()->update();
}

// A vector column that grows by itself copies its vectors, which allocates, which may move the elements, which would
// leave the copies made so far pointing at the old ones. So the vectors wait outside while their rows move: a vector
// owns nothing that depends on where it lies.
void EntityStorage::growVectorRows(AbstractValue* /*value*/) {
    // Example with 64 rows and a new room of 128: 64 vectors wait as bytes, 64 empty ones stand in
    // while the column grows, the waiting ones return, and the rows 64 to 127 are initialized. A
    // refused room is passed over in silence, since reserveCallback reports it.
    const std::size_t room = m_capacity->get();
    if (refusesCapacity())
        return;
    for (const ref_ptr<ArrayAllocator>& allocator : m_arrayAllocators) {
        CpuBuffer* rows = allocator->getArrayBuffer();
        const std::size_t count = rows->capacity();
        if (count >= room)
            continue;
        std::vector<std::byte> waiting(count * sizeof(Header));
        if (count > 0)
            std::memcpy(waiting.data(), rows->ptr(), waiting.size());
        for (std::size_t row = 0; row < count; ++row)
            new (rows->getElement(row)) Header(ArrayAllocator::Proxy(allocator.get()));
        rows->reserve(room);
        for (std::size_t row = 0; row < count; ++row) {
            auto* empty = static_cast<Header*>(rows->getElement(row));
            std::destroy_at(empty);
            std::memcpy(static_cast<void*>(empty), waiting.data() + row * sizeof(Header), sizeof(Header));
        }
        // Every row keeps to this allocator, also one that is filled without being initialized.
        rows->initialize(Range(count, room));
    }
}

// What the rows of destroyed instances own goes back at once: a free row of a vector column must hold no block.
void EntityStorage::renewRows(std::size_t begin, std::size_t end) {
    // listColumns keeps this flag, which spares storages with plain columns the loop on each
    // shrink.
    if (!m_hasOwningColumns)
        return;
    for (const Column& entry : m_columns) {
        // This overload looks up a registered CPU copy and makes none, so a column without one is
        // skipped.
        CpuBuffer* column = getCpuBuffer(entry.attribute->getId());
        if (!column || column->getFormat()->isPlain())
            continue;
        column->update();
        const Rows rows(column, entry.buffer->getElementArraySize());
        for (std::size_t row = begin; row < end; ++row)
            rows.renew(row);
    }
}

void EntityStorage::reserveCallback(AbstractValue* /*value*/) {
    // The initialized rows never become fewer: a smaller capacity returns here, and the ids that
    // exist keep their table entries. A refused room leaves m_initializedCapacity alone, which is
    // how reserve and presize recognize it.
    const std::size_t room = m_capacity->get();
    if (room <= m_initializedCapacity)
        return;
    if (refusesCapacity())
        return reportRefusal(room);
    initializeInstances(m_initializedCapacity, room);
    m_initializedCapacity = room;
}

void EntityStorage::initializeInstances(std::size_t begin, std::size_t end) {
    // init may already have made the table this large, while a later growth has to extend it here.
    if (m_instanceTable.size() < end)
        m_instanceTable.resize(end);
    changeInstanceRows([&] {
        // The reserve may move the rows, so their address is fetched after it.
        m_instanceCpuBuffer->reserve(end);
        EntityPtr* rows = instanceRows();
        // New rows start with id equal to row. Growing from 64 to 128 adds the ids 64 to 127 and
        // leaves the earlier ones alone. Those fill exactly the rows below 64, in whatever order,
        // so no id or row occurs twice.
        for (std::size_t i = begin; i < end; ++i) {
            m_instanceTable[i] = i;
            rows[i] = EntityPtr(this, i);
        }
    });
}

// Both flags must be set before the count, because the callbacks read them while the value is
// being set.
void EntityStorage::resize(std::size_t count, bool initialize) {
    m_initNewInstances = initialize;
    m_isExplicitResize = true;
    m_numElements->set(count);
}

// The value may still hold a room that was refused.
void EntityStorage::reserve(std::size_t capacity) {
    // After a refused room of a million with 64 rows initialized, reserve(100) compares with 64
    // and still asks for the growth.
    if (capacity > std::min<std::size_t>(m_capacity->get(), m_initializedCapacity))
        m_capacity->set(capacity);
}

void EntityStorage::clear() {
    // The capacity and the table stay, so the ids are handed out again from the rows in their
    // present order.
    m_numElements->set(std::uint64_t(0));
}

std::size_t EntityStorage::presize(std::size_t count, std::size_t first, vyr::Device* device) {
    reserve(count);
    // Refused, and reported, while errors do not throw: the room that it has is what it holds.
    if (count > m_initializedCapacity)
        return m_initializedCapacity;
    for (const auto& [attribute, buffer] : m_buffers)
        buffer->presize(count, first, device);
    // The size is assigned directly, so resizeCallback does not run here and m_numElements is not
    // set.
    m_size = count;
    return capacity();
}

// Creating and destroying

EntityPtr EntityStorage::createInstance() {
    // The callback has raised m_size by the time this returns, so the new instance is in the last
    // live row. Its id is the one waiting there and need not equal the row: after id 0 of three
    // instances is destroyed, the next creation hands out id 0 again.
    m_numElements->set(m_size + 1);
    return getInstance(m_size - 1);
}

EntityRange EntityStorage::createInstances(std::size_t n) {
    // With exact room reserved, resizeCallback finds the count within the capacity and does not
    // ask for rows::grown of it. With 64 instances and n = 2000 the room becomes 2064 and the
    // range is [64, 2064).
    if (n > BULK_CREATION)
        reserve(m_size + n);
    m_numElements->set(m_size + n);
    return {this, m_size - n, m_size};
}

bool EntityStorage::isLive(std::size_t id) const {
    // Ids of free rows are in the table too, so an id is live when its row lies below m_size. The
    // first test keeps unknown ids out of the table.
    return id < m_instanceTable.size() && m_instanceTable[id] < m_size;
}

void EntityStorage::reportDead(std::size_t id) const {
    VYR_ERROR() << getPath() << ": Can not destroy instance " << id << ", which is not live";
}

void EntityStorage::destroyInstance(const EntityPtr& pointer) {
    // An id means something within its own storage alone; here the same number would name an
    // unrelated instance.
    if (pointer.getStorage() != this)
        return reportDead(pointer.getId());
    destroyInstance(pointer.getId());
}

void EntityStorage::destroyInstance(std::size_t id) {
    if (!isLive(id))
        return reportDead(id);
    // The last row fills the hole. With ids 0, 1, 2 in the rows 0, 1, 2, destroying id 0 puts id 2
    // into row 0 and id 0 into row 2, where it waits to be used again. The instance rows are
    // swapped so that no id is lost, while the other columns just move the survivor.
    const std::size_t row = m_instanceTable[id];
    const std::size_t last = m_size - 1;
    if (row != last) {
        changeInstanceRows([&] { swapInstanceRows(row, last); });
        forEachColumn([&](const Rows& rows) { rows.move(row, last); });
    }
    // The count falls last, since the move above still reads the last row and resizeCallback
    // renews it as a row beyond the new size.
    m_numElements->set(last);
}

void EntityStorage::destroyInstances(const EntityPtr* pointers, std::size_t n) {
    vyr::VectorPOD<std::size_t, vyr::ScratchPadAllocator> rows;
    rows.resize(n);
    // All pointers are checked before anything moves, so one dead pointer leaves the whole batch
    // undestroyed. The rows are noted now because the swaps below change them.
    for (std::size_t k = 0; k < n; ++k) {
        if (pointers[k].getStorage() != this || !isLive(pointers[k].getId()))
            return reportDead(pointers[k].getId());
        rows[k] = pointers[k].calculateIndex();
    }
    // The highest row goes first, so that the row taken from the end is never one still to be
    // destroyed. For the rows 5 and 1 of six, row 5 stays where it is and row 4 fills row 1. The
    // other way round, row 5 would be moved into row 1 and survive.
    std::sort(rows.begin(), rows.end(), std::greater());
    // Equal rows are neighbours after sorting. A pair of them would lower the count by two for one
    // destroyed instance.
    if (std::adjacent_find(rows.begin(), rows.end()) != rows.end()) {
        VYR_ERROR() << getPath() << ": Can not destroy an instance twice at once";
        return;
    }
    changeInstanceRows([&] {
        for (std::size_t k = 0; k < n; ++k)
            swapInstanceRows(rows[k], m_size - 1 - k);
    });
    // The columns repeat the moves of the instance rows in the same order, with m_size still at
    // its old value, so data and ids end up in the same rows.
    forEachColumn([&](const Rows& columnRows) {
        for (std::size_t k = 0; k < n; ++k)
            columnRows.move(rows[k], m_size - 1 - k);
    });
    m_numElements->set(m_size - n);
}

void EntityStorage::preDestroy(const EntityPtr& pointer) {
    if (pointer.getStorage() != this || !isLive(pointer.getId()))
        return reportDead(pointer.getId());
    const std::size_t row = m_instanceTable[pointer.getId()];
    // The size falls without setting m_numElements, so no callback runs here. From now on m_size
    // is also the number of the row that was last.
    --m_size;
    if (row == m_size)
        return;
    changeInstanceRows([&] { swapInstanceRows(row, m_size); });
    forEachColumn([&](const Rows& rows) { rows.move(row, m_size); });
}

void EntityStorage::preDestroy(IndexRangeT<std::size_t> range) {
    const std::size_t begin = range.begin();
    const std::size_t end = range.end();
    // An empty range passes this test and changes nothing, since it leaves no holes.
    if (begin > end || end > m_size) {
        VYR_ERROR() << getPath() << ": Can not destroy the rows [" << begin << ", " << end << ") of a storage of size "
                    << m_size;
        return;
    }
    const std::size_t newSize = m_size - (end - begin);

    // The live rows behind the new size fill the holes that the range leaves below it.
    const std::size_t holes = begin < newSize ? std::min(end, newSize) - begin : 0;
    // With 10 rows, [2, 5) gives a new size of 7 and three holes, filled from the rows 7, 8 and 9.
    // For [6, 9) just row 6 is a hole below 7, and row 9 fills it, because 7 and 8 are themselves
    // destroyed.
    const std::size_t firstSurvivor = std::max(end, newSize);
    m_size = newSize;
    if (holes == 0)
        return;
    changeInstanceRows([&] {
        for (std::size_t k = 0; k < holes; ++k)
            swapInstanceRows(begin + k, firstSurvivor + k);
    });
    forEachColumn([&](const Rows& rows) {
        for (std::size_t k = 0; k < holes; ++k)
            rows.move(begin + k, firstSurvivor + k);
    });
}

void EntityStorage::swapInstances(const Pairs& pairs) {
    // All pairs are checked first, so a bad one leaves the storage unchanged. The pairs are
    // applied in order and may share rows: (0, 1) and then (1, 2) takes the instance of row 0 to
    // row 2.
    for (const auto& [row1, row2] : pairs) {
        if (row1 >= m_size || row2 >= m_size) {
            VYR_ERROR() << getPath() << ": Can not swap the rows " << row1 << " and " << row2
                        << " of a storage of size " << m_size;
            return;
        }
    }
    changeInstanceRows([&] {
        for (const auto& [row1, row2] : pairs)
            swapInstanceRows(row1, row2);
    });
    forEachColumn([&](const Rows& rows) {
        for (const auto& [row1, row2] : pairs)
            rows.swap(row1, row2);
    });
}

// Brackets a change of the instance rows with one update and one commit, so that a batch of swaps
// pays for them once. Code that writes to those rows should go through here.
template <typename Change>
void EntityStorage::changeInstanceRows(Change change) {
    m_instanceCpuBuffer->update();
    change();
    m_instanceCpuBuffer->commit();
}

// Every move, a swap too, writes the new rows into the index fields, so that a row's own pointer never names another.
void EntityStorage::swapInstanceRows(std::size_t row1, std::size_t row2) {
    EntityPtr* rows = instanceRows();
    std::swap(m_instanceTable[rows[row1].getId()], m_instanceTable[rows[row2].getId()]);
    std::swap(rows[row1], rows[row2]);
    // The pointers look their rows up in the table, so this has to follow the swap of the table
    // entries. Equal rows pass through unchanged.
    rows[row1].calculateIndex();
    rows[row2].calculateIndex();
}

// Runs the visitor on the CPU copy of each column but the instance column, whose rows the callers
// swap themselves. The visitor gets rows that are up to date, and the column is committed after
// it, so it must not keep the Rows.
template <typename Visit>
void EntityStorage::forEachColumn(Visit visit) {
    for (const Column& entry : m_columns) {
        CpuBuffer* column = entry.buffer->getCpuBuffer();
        column->update();
        // Only vector columns have allocators, which spares a cast for every row that moves.
        const bool holdsVectors = entry.holdsVectors && !m_arrayAllocators.empty();
        visit(Rows(column, entry.buffer->getElementArraySize(), holdsVectors));
        column->commit();
    }
}

// The columns that rows move in, in the order of the table, which an insertion may change.
void EntityStorage::listColumns() {
    m_columns.clear();
    m_hasOwningColumns = false;
    for (const auto& [attribute, buffer] : m_buffers) {
        // The instance column is left out because its rows must be swapped together with the id
        // table.
        if (attribute == EntityModel::instanceAttribute)
            continue;
        // The cast is done once here, so that moving rows does not repeat it for every column.
        m_columns.push_back({attribute, buffer.get(), dynamic_cast<const VectorAttribute*>(attribute) != nullptr});
        m_hasOwningColumns = m_hasOwningColumns || !buffer->getFormat()->isPlain();
    }
}

// Copying

bool EntityStorage::refuseOtherEntity(const EntityStorage* target) const {
    if (target->m_entity == m_entity)
        return false;
    VYR_ERROR() << getPath() << ": Can not copy an instance into " << target->getPath()
                << ", a storage of another entity";
    return true;
}

EntityPtr EntityStorage::copyInstance(std::size_t id, EntityStorage* target, std::size_t targetId) {
    if (refuseOtherEntity(target))
        return {};
    // This throws before anything is written or created.
    refuseArrays();
    if (!isLive(id) || !target->isLive(targetId)) {
        VYR_ERROR() << getPath() << ": Can not copy instance " << id << " into instance " << targetId << " of "
                    << target->getPath() << ", which are not both live";
        return {};
    }
    const std::size_t sourceRow = m_instanceTable[id];
    const std::size_t targetRow = target->m_instanceTable[targetId];
    for (const Attribute* attribute : m_entity->getAttributes()) {
        // The target row keeps its own pointer, since a copied one would name the source instance.
        // Shared attributes have no rows to copy.
        if (attribute == EntityModel::instanceAttribute || dynamic_cast<const SharedAttribute*>(attribute))
            continue;
        Buffer* source = getBuffer(attribute);
        Buffer* destination = target->getBuffer(attribute);
        CpuBuffer* sourceColumn = source->getCpuBuffer();
        CpuBuffer* targetColumn = destination->getCpuBuffer();
        sourceColumn->update();
        targetColumn->update();
        // The rows are made without the vector mark, and copyFrom goes through the format in any
        // case: a copy needs elements of its own, where moved bytes would share the source's
        // blocks.
        const Rows sourceRows(sourceColumn, source->getElementArraySize());
        const Rows targetRows(targetColumn, destination->getElementArraySize());
        targetRows.copyFrom(targetRows.at(targetRow), sourceRows.at(sourceRow));
        targetColumn->commit();
    }
    return {target, targetId};
}

void EntityStorage::refuseArrays() const {
    if (const ArrayAttribute* array = arrayAttributeOf(m_entity.get()))
        throw std::invalid_argument(VyrString::format("%s: Can not copy an instance with the array attribute '%s'",
                                                      getPath().c_str(), array->getName().c_str()));
}

EntityPtr EntityStorage::copyInstance(std::size_t id, EntityStorage* target) {
    if (refuseOtherEntity(target))
        return {};
    refuseArrays();
    if (!isLive(id)) {
        VYR_ERROR() << getPath() << ": Can not copy instance " << id << ", which is not live";
        return {};
    }
    // The instance is created after all the checks, so a refusal leaves no empty one behind. When
    // target is this storage, the creation may move the columns, so the other overload looks up
    // rows and addresses afterwards.
    const EntityPtr created = target->createInstance();
    return copyInstance(id, target, created.getId());
}

EntityPtr EntityStorage::transferInstance(std::size_t id, EntityStorage* target) {
    const EntityPtr moved = copyInstance(id, target);
    // A failed copy returns the null pointer and leaves the source instance alive.
    if (!moved)
        return moved;
    destroyInstance(id);
    // When target is this storage, destroying the source may move the copy from the last row into
    // the hole. Its id still holds but the row cached in moved may not, so the pointer is made
    // anew.
    return {target, moved.getId()};
}

void EntityStorage::copy(const EntityStorage* source) {
    if (source->m_entity != m_entity) {
        VYR_ERROR() << getPath() << ": Can not copy " << source->getPath() << ", a storage of another entity";
        return;
    }
    source->refuseArrays();
    if (source->m_size != m_size) {
        // The new rows are overwritten below and need no defaults. The explicit mark keeps
        // resizeCallback from turning their initialization on again.
        m_initNewInstances = false;
        m_isExplicitResize = true;
        m_numElements->set(source->m_size);
    }
    // getBuffer makes a column that does not exist yet, so it can not be called on a const
    // storage.
    auto* from = const_cast<EntityStorage*>(source);
    for (const Attribute* attribute : m_entity->getAttributes()) {
        if (attribute == EntityModel::instanceAttribute || dynamic_cast<const SharedAttribute*>(attribute))
            continue;
        Buffer* sourceBuffer = from->getBuffer(attribute);
        Buffer* targetBuffer = getBuffer(attribute);
        CpuBuffer* sourceColumn = sourceBuffer->getCpuBuffer();
        CpuBuffer* targetColumn = targetBuffer->getCpuBuffer();
        sourceColumn->update();
        targetColumn->update();
        const Rows sourceRows(sourceColumn, sourceBuffer->getElementArraySize());
        const Rows targetRows(targetColumn, targetBuffer->getElementArraySize());
        // Rows are matched by position. The instances here keep their own ids, which may differ
        // from those in the same rows of the source.
        for (std::size_t row = 0; row < m_size; ++row)
            targetRows.copyFrom(targetRows.at(row), sourceRows.at(row));
        targetColumn->commit();
    }
}

// Columns

// A column is found at its attribute's id, so an attribute of another entity must not make one.
bool EntityStorage::isOfEntity(const Attribute* attribute) const {
    const vyr::Vector<Attribute*>& attributes = m_entity->getAttributes();
    return attribute && attribute->getId() < attributes.size() && attributes[attribute->getId()] == attribute;
}

Buffer* EntityStorage::getBuffer(const Attribute* attribute) {
    // Shared attributes belong to the entity but have a child value in place of a column, so they
    // give null as well.
    if (!isOfEntity(attribute) || dynamic_cast<const SharedAttribute*>(attribute))
        return nullptr;
    if (const auto found = m_buffers.find(attribute); found != m_buffers.end())
        return found->value.get();

    const ref_ptr<Buffer> buffer =
        new Buffer(attribute->getName(), attribute->getDefaultFormat(), attribute->getDefaultValue());
    // The column is entered before it is connected, so a lookup from then on finds it and does not
    // make a second one. The list for moving rows must be rebuilt with each new entry.
    m_buffers.insert(attribute, buffer);
    listColumns();
    if (attribute->getNumElements())
        buffer->setElementArraySize(attribute->getNumElements());
    buffer->connect(this, attribute);
    addObject(buffer.get());
    if (const auto* container = dynamic_cast<const ContainerAttribute*>(attribute))
        makeElementBuffer(buffer.get(), container);
    // Once createAllCpuBuffers has run, a column that is made later gets its CPU copy at once too.
    if (m_hasCreatedCpuBuffers)
        buffer->getDeviceBuffer(vyr::CpuDevice::instance());
    return buffer.get();
}

void EntityStorage::makeElementBuffer(Buffer* buffer, const ContainerAttribute* attribute) {
    CpuBuffer* rows = buffer->getCpuBuffer();
    rows->update();
    const ScalarAttribute* element = attribute->getElementAttribute();
    const ref_ptr<Buffer> elements = new Buffer("elements", element->getDefaultFormat(), element->getDefaultValue());
    // Starts with one element per row of room, up to the limit: a capacity of 10 gives 10
    // elements, one of 64 gives 32.
    elements->resize(std::min<std::size_t>(capacity(), ELEMENT_BUFFER_ROWS), true);
    CpuBuffer* elementRows = elements->getCpuBuffer();
    elementRows->update();
    buffer->addObject(elements.get());

    // Vectors take their blocks from an allocator over the element buffer. Arrays are views that
    // need a follower to point them at the elements again after a reallocation.
    if (dynamic_cast<const VectorAttribute*>(attribute))
        makeVectorRows(rows, elementRows);
    else
        m_arrayViewFollowers.push_back(new ArrayViewFollower(rows, elementRows));
}

void EntityStorage::makeVectorRows(CpuBuffer* rows, CpuBuffer* elements) {
    const ref_ptr<ArrayAllocator> allocator = new ArrayAllocator(rows, elements);
    m_arrayAllocators.push_back(allocator);

    // Every row is an empty vector that takes its blocks from the allocator. A row that is made again gives its block
    // back first. The rows keep the allocator, since their vectors give their blocks back when the rows die.
    rows->setInitializer([allocator](DeviceBuffer* buffer, const Range& range) {
        auto* headers = static_cast<CpuBuffer*>(buffer);
        for (std::size_t row = range.begin(); row < range.end(); ++row) {
            void* header = headers->getElement(row);
            headers->getFormat()->destroyElement(header);
            new (header) Header(ArrayAllocator::Proxy(allocator.get()));
        }
    });
    // Covers the whole capacity, not just the live rows, so that free rows hold valid empty
    // vectors as well. The destructor calls in move and growVectorRows rely on that.
    rows->initialize(Range(0, rows->capacity()));
}

Buffer* EntityStorage::getBuffer(const VyrString& name) {
    return getBuffer(m_entity->getAttribute(name));
}

DeviceBuffer* EntityStorage::getBuffer(const Attribute* attribute, vyr::Device* device) {
    Buffer* buffer = getBuffer(attribute);
    return buffer ? buffer->getDeviceBuffer(device) : nullptr;
}

DeviceBuffer* EntityStorage::getBuffer(const VyrString& name, vyr::Device* device) {
    return getBuffer(m_entity->getAttribute(name), device);
}

// Looks the column up without making it, unlike getBuffer.
bool EntityStorage::hasBuffer(const Attribute* attribute, vyr::Device* device) const {
    const auto found = m_buffers.find(attribute);
    return found != m_buffers.end() && found->value->hasDeviceBuffer(device);
}

bool EntityStorage::hasBuffer(const VyrString& name, vyr::Device* device) const {
    return hasBuffer(m_entity->getAttribute(name), device);
}

CpuBuffer* EntityStorage::getCpuBuffer(const Attribute* attribute) const {
    return isOfEntity(attribute) ? getCpuBuffer(attribute->getId()) : nullptr;
}

CpuBuffer* EntityStorage::getCpuBuffer(std::size_t id) const {
    return id < m_cpuBuffers.size() ? m_cpuBuffers[id].get() : nullptr;
}

void EntityStorage::registerCpuBuffer(CpuBuffer* buffer) {
    // The table is indexed by attribute id and filled with nulls up to it: registering id 5 in a
    // table of three makes six entries, with 3 and 4 null until their columns register.
    const std::size_t id = buffer->getAbstractBuffer()->getAttribute()->getId();
    if (m_cpuBuffers.size() <= id)
        m_cpuBuffers.resize(id + 1);
    m_cpuBuffers[id] = buffer;
}

void EntityStorage::attributeInserted(Attribute* attribute) {
    // The attributes behind the new one have moved up by one id, so their CPU copies must move
    // too: after an insertion at 2, the copy that was at 2 is found at 3. An id past the end has
    // nothing to shift.
    const std::size_t id = attribute->getId();
    if (id < m_cpuBuffers.size())
        m_cpuBuffers.insert(id, nullptr);
    if (const auto* shared = dynamic_cast<const SharedAttribute*>(attribute))
        addSharedValue(shared);
    else if (m_hasCreatedCpuBuffers)
        getBuffer(attribute)->getDeviceBuffer(vyr::CpuDevice::instance());
}

void EntityStorage::createAllCpuBuffers() {
    if (m_hasCreatedCpuBuffers)
        return;
    // Set before the loop, so that getBuffer already makes the CPU copy for the columns it
    // creates. The call in the loop serves those that existed before.
    m_hasCreatedCpuBuffers = true;
    for (const Attribute* attribute : m_entity->getAttributes()) {
        if (Buffer* buffer = getBuffer(attribute))
            buffer->getDeviceBuffer(vyr::CpuDevice::instance());
    }
}

void EntityStorage::updateAllCpuBuffers() {
    for (const ref_ptr<CpuBuffer>& buffer : m_cpuBuffers) {
        if (buffer)
            buffer->update();
    }
}

void EntityStorage::commitAllCpuBuffers() {
    for (const ref_ptr<CpuBuffer>& buffer : m_cpuBuffers) {
        if (buffer)
            buffer->commit();
    }
}

void EntityStorage::useAllCpuBuffers() {
    updateAllCpuBuffers();
    commitAllCpuBuffers();
}

void EntityStorage::flip() {
    for (const auto& [attribute, buffer] : m_buffers)
        buffer->flip();
}

// Queries

const EntityPtr* EntityStorage::instanceRows() const {
    return static_cast<const EntityPtr*>(m_instanceCpuBuffer->ptr());
}

// The address holds until the column is reallocated, so fetch it again after a reserve.
EntityPtr* EntityStorage::instanceRows() {
    return static_cast<EntityPtr*>(m_instanceCpuBuffer->ptr());
}

EntityPtr EntityStorage::getInstance(std::size_t index) const {
    // The index is a row. The cast is needed because an EntityPtr can change its storage, which
    // this const method hands out.
    return {const_cast<EntityStorage*>(this), indexToId(index)};
}

Array<EntityPtr> EntityStorage::getInstances() const {
    m_instanceCpuBuffer->update();
    return Array<EntityPtr>(m_instanceCpuBuffer.get());
}

std::size_t EntityStorage::getNumBytes() const {
    return m_size * m_entity->getNumBytes();
}

vyr::Object* EntityStorage::getResourceImpl(const Path& path, vyr::Model* model) {
    if (path.empty())
        return vyr::Component::getResourceImpl(path, model);
    // The storage's own name alone means the storage itself, even when an attribute has the same
    // name.
    if (!path.hasTail() && path.root() == getName())
        return vyr::Component::getResourceImpl(Path(), model);
    // Attributes come before children. Looking one up makes its column if needed, while a shared
    // attribute gives no buffer and is found among the children below.
    if (const Attribute* attribute = m_entity->getAttribute(path.root().str())) {
        if (Buffer* buffer = getBuffer(attribute))
            return buffer->getResourceImpl(path.tail(), model);
    }
    if (vyr::Object* found = vyr::Component::getResourceImpl(path, model))
        return found;
    // The counts of columns with several elements an instance name the storage, which no component may enclose, as a
    // thread's own storages show.
    return path.hasTail() && path.root() == getName() ? getResourceImpl(path.tail(), model) : nullptr;
}

// Diagnostics

void EntityStorage::verifyConsistency() const {
    // Checks that the table and the instance rows are inverse to each other over all ids, those of
    // free rows included. This must hold after every creation, destruction and swap.
    for (std::size_t id = 0; id < m_instanceTable.size(); ++id) {
        const std::size_t index = m_instanceTable[id];
        VYR_ASSERT(index < m_initializedCapacity && id < m_initializedCapacity);
        VYR_ASSERT(id == this->indexToId(index), "%s: Symmetry failure", getPath().c_str());
    }
}

void EntityStorage::print(std::ostream& stream) const {
    stream << "--== " << getPath() << " (" << m_size << " instances, " << m_buffers.size() << " buffers) ==--\n";
    for (const auto& [attribute, buffer] : m_buffers) {
        stream << "\nBuffer: " << buffer->getName() << '\n';
        buffer->print();
    }
    stream << "\n--== END STORAGE ==--\n";
}

void EntityStorage::print() const {
    print(std::cout);
}

void EntityStorage::printIdIndexTable() const {
    std::cout << "---- " << this << " ----\n loop id   table index    back id\n";
    // The first and last numbers of a line agree when the table and the instance rows match.
    for (std::size_t id = 0; id < m_size; ++id)
        std::cout << id << "         " << m_instanceTable[id] << "             " << indexToId(m_instanceTable[id])
                  << '\n';
    std::cout << "------------------------\n";
}

void EntityStorage::describe(std::ostream& stream) const {
    if (m_entity)
        stream << ": entity=" << m_entity->getPath();
}

// Descriptions

vyr::Object* EntityStorage::load(TiXmlElement* element, vyr::Device* /*device*/) {
    // A proxy gives a pointer bound to the path of another object, not a new storage. A leading
    // '@' is dropped, so "@a/b" binds to "a/b".
    if (const char* proxy = element->Attribute("proxy")) {
        const char* name = vyr::requireAttribute(element, "name", "Must specify a name for the storage");
        ref_ptr<vyr::AbstractPointer> pointer = new vyr::AbstractPointer(name);
        pointer->bind(Path(proxy[0] == '@' ? proxy + 1 : proxy));
        return pointer.release();
    }
    const char* path = vyr::requireAttribute(element, "entity", "Must specify an entity for the storage");
    EntityModel* entity = vyrData::getEntity(Path(path));
    if (!entity)
        VYR_XML_ERROR(element, "Could not load entity '%s'", path);
    // The storage is held by a reference while configure runs, so an exception there frees it.
    ref_ptr<EntityStorage> storage = new EntityStorage(entity, DEFAULT_CAPACITY);
    storage->configure(element);
    return storage.release();
}

void EntityStorage::configure(TiXmlElement* element) {
    if (const char* name = element->Attribute("name"))
        setName(name);
    // A Value with an instance attribute configures one that can already be found from here, and
    // any other is added as a new child. This comes before numElements, whose expression may refer
    // to these values.
    for (TiXmlElement* child : vyr::ChildElements(element, "Value")) {
        if (const char* instance = child->Attribute("instance")) {
            vyr::Object* value = getResource(Path(instance), AbstractValue::ClassModel());
            if (!value)
                VYR_XML_ERROR(child, "%s: Could not locate value instance '%s'", getPath().c_str(), instance);
            value->configure(child);
        } else {
            addObject(AbstractValue::load(child, nullptr));
        }
    }
    if (const char* text = element->Attribute("capacity")) {
        std::size_t room = 0;
        const char* end = text + std::strlen(text);
        const auto [rest, error] = std::from_chars(text, end, room);
        // The whole text must be a number. "64k" stops at the k, "-1" does not parse as an
        // unsigned count, and a number too large for the type sets the error.
        if (error != std::errc() || rest != end)
            VYR_XML_ERROR(element, "%s: The capacity '%s' is not a count", getPath().c_str(), text);
        reserve(room);
    }
    // The count is an expression, so it can depend on other values. It is set after the capacity,
    // so that room asked for in the description exists before the count takes effect.
    if (const char* count = element->Attribute("numElements"))
        m_numElements->setExpression(count);
}

void EntityStorage::save(TiXmlElement* parent) const {
    // The folder lies in the current one, whatever the description named the storage.
    const std::string& folder = getName().str();
    if (folder.empty() || folder == "." || folder == ".." || folder.find('/') != std::string::npos) {
        VYR_ERROR() << getPath() << ": Can not save a storage into the folder '" << folder << "'";
        return;
    }
    auto* element = new TiXmlElement("storage");
    element->SetAttribute("type", m_entity->getName().c_str());
    element->SetAttribute("capacity", static_cast<int>(capacity()));
    // The parent takes ownership of the element, so it is not deleted here.
    parent->LinkEndChild(element);
    vyrIO::FileSystem::mkdir(folder);
}

} // namespace vyrData
