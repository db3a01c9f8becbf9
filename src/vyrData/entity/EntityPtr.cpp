/*
 * Implements a handle that names an instance by its storage and an id, while the row where the
 * instance lies is looked up in the storage and cached in m_index. Rows change when instances are
 * destroyed or swapped, so code that needs the row calls calculateIndex first. Destroying, copying
 * and transferring check for a null storage and leave the rest to the storage. Two transformers
 * turn arrays of pointers into row numbers or text.
 */
#include <vyrData/entity/EntityPtr.h>

#include <vyr/Immortal.h>
#include <vyr/Logger.h>
#include <vyrData/Buffer.h>
#include <vyrData/CpuBuffer.h>
#include <vyrData/entity/EntityStorage.h>
#include <vyrData/format/Format.h>

#include <iostream>
#include <stdexcept>

namespace vyrData {

using vyr::VyrString;

namespace {

/// Pointers that name no storage become all ones.
void transformToIndexOnly(void* target, const void* source, std::size_t count) {
    // The first pass checks the storages before the second one writes, so a throw leaves the
    // target untouched. Null pointers take no part in the check: null, A, null, B throws at B.
    const auto* pointers = static_cast<const EntityPtr*>(source);
    const EntityStorage* storage = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        const EntityStorage* other = pointers[i].getStorage();
        if (!storage)
            storage = other;
        else if (other && other != storage)
            throw std::invalid_argument(
                VyrString::format("Index-only format of EntityPtrs requires that all EntityPtrs "
                                  "points to the same Storage, got %s and %s.",
                                  other->getPath().c_str(), storage->getPath().c_str()));
    }
    auto* indices = static_cast<std::uint32_t*>(target);
    for (std::size_t i = 0; i < count; ++i)
        indices[i] = pointers[i] ? static_cast<std::uint32_t>(pointers[i].calculateIndex()) : EntityPtr::INVALID;
}

vyr::Immortal<Format<EntityPtr>> s_defaultFormat("EntityPtr", "default", nullptr, true);
vyr::Immortal<Format<std::uint32_t>> s_indexOnlyFormat("EntityPtr", "IndexOnly", nullptr, false);
vyr::Immortal<Format<VyrString>> s_asciiFormat("EntityPtr", "ascii", nullptr, false);

// The registrators dereference the formats, so they must stay below them: objects of one source
// file are initialized in the order of their definitions.
const TransformerRegistrator s_toIndexOnly(&transformToIndexOnly, &*s_indexOnlyFormat, &*s_defaultFormat);
const TransformerRegistrator s_toAscii(&EntityPtr::TransformToAscii, &*s_asciiFormat, &*s_defaultFormat);

} // namespace

void EntityPtr::set(EntityStorage* storage, std::size_t id) {
    // The storage goes first, because setId looks the row up in it.
    m_storage = storage;
    setId(id);
}

void EntityPtr::setId(std::size_t id) {
    // Ids are kept in 32 bits. Without a storage the cached index stays as it was.
    m_id = static_cast<std::uint32_t>(id);
    if (m_storage)
        calculateIndex();
}

EntityModel* EntityPtr::getType() const {
    return m_storage ? m_storage->getEntity() : nullptr;
}

// An id that the storage never handed out has no row.
std::size_t EntityPtr::calculateIndex() const {
    // The size test must come before idToIndex. A null pointer returns whatever index was cached
    // last.
    if (m_storage)
        m_index = m_id < m_storage->getInstanceTable().size() ? static_cast<std::uint32_t>(m_storage->idToIndex(m_id))
                                                              : INVALID;
    return m_index;
}

bool EntityPtr::refuseNull(const char* operation) const {
    if (m_storage)
        return false;
    VYR_ERROR() << "Can not " << operation << " the instance of a null EntityPtr";
    return true;
}

void EntityPtr::destroy() {
    if (refuseNull("destroy"))
        return;
    m_storage->destroyInstance(m_id);
    // The id is kept, and print still shows it. The storage is dropped even when it has refused
    // the id as not live.
    m_storage = nullptr;
}

EntityPtr EntityPtr::copy(EntityStorage* target) const {
    return refuseNull("copy") ? EntityPtr() : m_storage->copyInstance(m_id, target);
}

EntityPtr EntityPtr::copy(EntityStorage* target, std::size_t targetId) const {
    return refuseNull("copy") ? EntityPtr() : m_storage->copyInstance(m_id, target, targetId);
}

// A refused transfer leaves the pointer naming the instance where it still is.
void EntityPtr::transfer(EntityStorage* target) {
    if (refuseNull("transfer"))
        return;
    // The target gives the instance an id of its own, so the whole pointer is replaced, not just
    // its storage.
    if (const EntityPtr moved = m_storage->transferInstance(m_id, target))
        *this = moved;
}

void EntityPtr::print(std::ostream& stream) const {
    if (!m_storage) {
        stream << "--== EntityInstance: NULL (id: " << m_id << ") ==--\n";
        return;
    }
    const std::size_t row = calculateIndex();
    stream << "--== EntityInstance: " << m_storage->getEntity()->getName() << " (storage: " << m_storage
           << ", id: " << m_id << ", index: " << row << ") ==--\n";
    // INVALID is no row, and an address computed from it below would lie outside the columns.
    if (row == INVALID) {
        stream << "--== END ==--\n";
        return;
    }
    for (Attribute* attribute : m_storage->getEntity()->getAttributes()) {
        stream << "  * " << attribute->getName() << " (" << attribute->getType()->getName() << "): ";
        // A shared attribute has one value for the whole storage, a child under the attribute's
        // name, so the row plays no part.
        if (dynamic_cast<const SharedAttribute*>(attribute)) {
            const auto* value = dynamic_cast<const vyr::AbstractValue*>(
                m_storage->getObject(attribute->getName(), vyr::AbstractValue::ClassModel(), 0));
            if (value && value->ptr())
                attribute->print(value->ptr(), stream);
        } else {
            CpuBuffer* column = m_storage->getBuffer(attribute)->getCpuBuffer();
            column->update();
            const vyr::AbstractValue* countValue = attribute->getNumElements();
            const std::size_t count = countValue ? *static_cast<const std::uint64_t*>(countValue->ptr()) : 1;
            const std::size_t size = column->getFormat()->getSize();
            // A row holds count elements side by side: row 3 with 4 elements of 12 bytes starts at
            // byte 3 * 4 * 12 = 144.
            const auto* first = static_cast<const std::byte*>(column->ptr()) + row * count * size;
            for (std::size_t i = 0; i < count; ++i) {
                if (i > 0)
                    stream << ", ";
                attribute->print(first + i * size, stream);
            }
        }
        stream << '\n';
    }
    stream << "--== END ==--\n";
}

void EntityPtr::print() const {
    print(std::cout);
}

void EntityPtr::TransformToAscii(void* target, const void* source, std::size_t count) {
    const auto* pointers = static_cast<const EntityPtr*>(source);
    auto* texts = static_cast<VyrString*>(target);
    for (std::size_t i = 0; i < count; ++i)
        texts[i] = VyrString::format("%p:%u", static_cast<const void*>(pointers[i].getStorage()), pointers[i].m_id);
}

std::ostream& operator<<(std::ostream& stream, const EntityPtr& pointer) {
    return stream << '(' << pointer.getStorage() << ", " << pointer.getId() << ')';
}

EntityPtr EntityRange::at(std::size_t i) const {
    // The range counts rows, not ids, so the same i can name another instance after rows have
    // moved.
    return m_storage->getInstance(m_begin + i);
}

} // namespace vyrData
