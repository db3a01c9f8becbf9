/*
 * Manages one device's copy of a Buffer's rows and keeps it in step with the other copies by means
 * of revisions. After its rows were written, a copy calls commit, which makes it the reference;
 * the others see that their revision differs and catch up in update, through shared storage or a
 * Channel. Size, capacity and bindings are handled here, while the subclass allocates and swaps
 * the actual storage. A DeviceBuffer can also stand alone, without a Buffer, but then it has no
 * revision to follow and can not be committed.
 */
#include <vyrData/DeviceBuffer.h>

#include <vyr/Fatal.h>
#include <vyr/Initializer.h>
#include <vyr/device/Device.h>
#include <vyr/object/Model.h>
#include <vyr/parameter/ArrayParameter.h>
#include <vyr/value/AbstractValue.h>
#include <vyrData/Buffer.h>
#include <vyrData/Channel.h>
#include <vyrData/ShareHandle.h>

#include "vyrData/Rows.h"

#include <algorithm>

namespace vyrData {

using vyr::IndexRangeT;

namespace {

const vyr::InitializerRegistrator s_model(&DeviceBuffer::ClassModel);

/// The Buffer whose copies keep all rows when they grow: the entity pointers of a storage, whose free rows link ids.
const vyr::Name INSTANCE_COLUMN = "instance";

} // namespace

vyr::Model* DeviceBuffer::ClassModel() {
    static vyr::Model* const s_classModel = vyr::createBuiltinModel("DeviceBuffer", Object::ClassModel());
    return s_classModel;
}

DeviceBuffer::DeviceBuffer(const AbstractType* type, const AbstractFormat* format,
                           const vyr::AbstractValue* defaultValue, vyr::Device* device, const Initializer& initializer)
    : Object("DeviceBuffer(" + device->getName().str() + ")", ClassModel()), m_type(type), m_format(format),
      m_device(device), m_defaultValue(defaultValue), m_initializer(initializer) {}

DeviceBuffer::~DeviceBuffer() {
    if (m_shareHandle)
        m_shareHandle->removeBuffer(this);
}

// Counts the reserved rows and not those in use: a capacity of 128 rows of 16 bytes gives 2048,
// even at size 0.
std::size_t DeviceBuffer::getNumBytes() const {
    return m_format->getSize() * m_capacity;
}

bool DeviceBuffer::isDirty() const {
    return m_abstractBuffer && m_revision != m_abstractBuffer->getRevision();
}

// The name decides, so a Buffer that is renamed loses this treatment unless m_keepAllRows is set.
bool DeviceBuffer::keepsAllRows() const {
    return m_keepAllRows || (m_abstractBuffer && m_abstractBuffer->getName() == INSTANCE_COLUMN);
}

void DeviceBuffer::reserve(std::size_t n) {
    if (n <= m_capacity)
        return;
    // m_capacity must still hold the old value during this call, because CpuBuffer::reallocate
    // releases its old block by it.
    reallocate(n, m_keepContents);
    m_capacity = n;
    m_reallocationEvent.trigger(this);
    triggerBindingUpdates();
}

// Shrinking keeps the storage and just lowers the size. Growing from 10 to 14 with initialize set
// fills rows 10 to 13 with the default, even if they held data before.
void DeviceBuffer::resize(std::size_t n, bool initialize) {
    if (n > m_capacity)
        reserve(rows::grown(n));
    if (n > m_size && initialize && m_initElements)
        m_initializer(this, IndexRangeT<std::size_t>(m_size, n));
    m_size = n;
    triggerBindingUpdates();
}

void DeviceBuffer::initialize(const IndexRangeT<std::size_t>& range) {
    if (m_initElements)
        m_initializer(this, range);
}

void DeviceBuffer::triggerBindingUpdates() {
    // Goes by index, since a handler that adds a binding could invalidate an iterator.
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        vyr::ArrayParameter* parameter = m_bindings[i];
        parameter->getUpdateEvent().trigger(parameter);
        if (parameter->m_array.isValid())
            parameter->synchronizeArray();
    }
}

void DeviceBuffer::addBinding(vyr::ArrayParameter* parameter) {
    m_bindings.push_back(parameter);
}

// Removes a single entry, so a parameter that was added twice stays bound once.
void DeviceBuffer::removeBinding(vyr::ArrayParameter* parameter) {
    const auto found = std::find(m_bindings.begin(), m_bindings.end(), parameter);
    if (found != m_bindings.end())
        m_bindings.erase(found);
}

void DeviceBuffer::commit() {
    VYR_ASSERT(m_abstractBuffer, "Only the copy of a Buffer can be committed");
    // One above the Buffer's revision: at 7 this copy gets 8, which sets it apart from the copies
    // that are still at 7.
    m_revision = m_abstractBuffer->getRevision() + 1;
    m_abstractBuffer->setReference(this);
}

void DeviceBuffer::update() {
    Buffer* buffer = m_abstractBuffer;
    if (!buffer || m_revision == buffer->getRevision())
        return;
    // reserve ignores smaller values, so a copy with more capacity than the Buffer keeps it.
    if (m_capacity != buffer->capacity())
        reserve(buffer->capacity());
    if (m_size != buffer->size())
        resize(buffer->size(), buffer->m_initialize);

    // Rows that the reference dropped, or that were added since it was committed, are new: they get the default.
    DeviceBuffer* reference = buffer->getReference();
    const std::size_t referenceSize = reference ? reference->size() : m_size;
    // With a getMinSize() of 90, 100 rows here and 80 in the reference, valid is 80. Rows 80 to 99
    // get the default, unless m_storageManaged is set, and a copy from the reference covers rows 0
    // to 79.
    const std::size_t valid = std::min({buffer->getMinSize(), m_size, referenceSize});
    if (valid < m_size && !m_storageManaged)
        initialize(IndexRangeT<std::size_t>(valid, m_size));

    // Only a member that is not active can be handed the storage; the active one copies a newer reference's rows.
    const bool isOther = reference && reference != this;
    if (isOther && sharesStorageWith(reference) && m_shareHandle->getActiveBuffer() != this)
        m_shareHandle->activate(this);
    else if (isOther)
        copyFrom(reference, valid);
    // Only now, so that a copy that failed to catch up tries again.
    m_revision = buffer->getRevision();
}

// A common handle is not enough, as there must also be a bridge between these two members.
bool DeviceBuffer::sharesStorageWith(const DeviceBuffer* other) const {
    return m_shareHandle && other->m_shareHandle == m_shareHandle && ShareHandle::hasBridge(this, other);
}

void DeviceBuffer::read(const DeviceBuffer* source) {
    copyFrom(source, source->size());
}

void DeviceBuffer::copyFrom(const DeviceBuffer* source, std::size_t count) {
    VYR_ASSERT(m_type == source->getType(), "Channels can only connect two buffers of the same type");
    // Created at the first copy and then kept, so that its staging blocks can be used again.
    if (!m_channel)
        m_channel = std::make_unique<Channel>();
    m_channel->connect(this, const_cast<DeviceBuffer*>(source));
    // Blocks until the rows have arrived, so postTransfer can follow at once.
    m_channel->transfer(0, 0, count, true);
    m_channel->postTransfer();
}

void DeviceBuffer::swap(DeviceBuffer* other) { // NOLINT(bugprone-exception-escape)
    swapImplementation(other);
    // The capacity belongs to the storage, so it goes with it; copies of one Buffer keep their sizes.
    std::swap(m_capacity, other->m_capacity);
    if (m_abstractBuffer)
        commit();
    else
        std::swap(m_size, other->m_size);
    // Comes second, so if both are copies of one Buffer, the other one ends up as its reference.
    // flip corrects this where needed.
    if (other->m_abstractBuffer)
        other->commit();
    triggerBindingUpdates();
}

void DeviceBuffer::flip() {
    DeviceBuffer* back = m_backBuffer;
    if (!back)
        return;
    // Both states are taken before the swap, because swap commits the two copies and so changes
    // their revisions.
    const bool current = !isDirty();
    const bool backCurrent = !back->isDirty();
    // If neither side has the newest rows, swapping would commit outdated ones as the reference.
    if (!current && !backCurrent)
        return;
    swap(back);
    // The current rows have changed sides, and the last commit decides the reference. If just this
    // copy was current, the back buffer becomes the reference; if the back buffer was current,
    // alone or as well, this copy does.
    if (current)
        back->commit();
    if (backCurrent)
        commit();
}

void DeviceBuffer::print() const {
    if (m_abstractBuffer)
        m_abstractBuffer->print();
}

void DeviceBuffer::print(const IndexRangeT<std::size_t>& /*range*/) const {
    VYR_ABORT();
}

// Aborts if there is no back buffer, whereas flip just returns.
DeviceBuffer* DeviceBuffer::getBackBuffer() const {
    if (!m_backBuffer)
        VYR_ABORT("TODO Fix backbuffers, should be moved up to proxy buffer instead...");
    return m_backBuffer;
}

vyr::Object* DeviceBuffer::getResourceImpl(const vyr::Path& path, vyr::Model* model) {
    // A path that starts with "back" goes on in the back buffer with its remaining parts.
    if (!path.empty() && path.root() == "back")
        return getBackBuffer()->getResource(path.tail(), model);
    return Object::getResourceImpl(path, model);
}

} // namespace vyrData
