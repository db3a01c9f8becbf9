/*
 * Keeps an array of rows of one format, with a copy for each device that asks for it. The count
 * and the capacity live in child values, and setting those is what changes the size: resize and
 * reserve write them, and resizeCallback and reserveCallback then bring m_size, m_capacity and the
 * active copies in line. connect ties both values to an EntityStorage, whose counts drive the
 * buffer from then on. registerSharedContainer lets a container work directly in the memory of the
 * CPU copy, so its view is renewed whenever that memory or the count may have changed.
 */
#include <vyrData/Buffer.h>

#include <vyr/Initializer.h>
#include <vyr/Logger.h>
#include <vyr/device/CpuDevice.h>
#include <vyr/object/Model.h>
#include <vyr/value/Value.h>
#include <vyrData/ShareHandle.h>
#include <vyrData/entity/EntityStorage.h>

#include "vyrData/Rows.h"

#include <algorithm>
#include <cstddef>
#include <iostream>

namespace vyrData {

using vyr::AbstractValue;

namespace {

const vyr::InitializerRegistrator s_model(&Buffer::ClassModel);

/// The count in a value of any integer format. A storage's count changes with every instance, so its own format is
/// read directly.
std::size_t contentOf(const AbstractValue* value) {
    if (value->getFormat() == vyrData::getFormat<std::uint64_t>() && value->ptr())
        return static_cast<std::size_t>(*static_cast<const std::uint64_t*>(value->ptr()));
    return static_cast<std::size_t>(value->get<std::uint64_t>());
}

/// Sets a value of any integer format, whose update callbacks then apply it.
void setContent(AbstractValue* value, std::size_t n) {
    // A value of exactly this type is set directly. One of another integer format takes the count
    // from a temporary value, so that the conversion is left to set.
    if (auto* own = dynamic_cast<vyr::Value<std::uint64_t>*>(value)) {
        own->set(static_cast<std::uint64_t>(n));
        return;
    }
    const vyr::ref_ptr<vyr::Value<std::uint64_t>> request = new vyr::Value<std::uint64_t>("request", n);
    value->set(request.get());
}

} // namespace

vyr::Model* Buffer::ClassModel() {
    static vyr::Model* const s_classModel = vyr::createBuiltinModel("Buffer", Component::ClassModel());
    return s_classModel;
}

Buffer::Buffer(const vyr::Name& name, const AbstractType* type, const AbstractValue* defaultValue)
    : Buffer(name, type->getDefaultFormat(), defaultValue) {}

Buffer::Buffer(const vyr::Name& name, const AbstractFormat* format, const AbstractValue* defaultValue)
    : Component(name, ClassModel()), m_type(format->getType()), m_format(format) {
    init(defaultValue);
}

Buffer::Buffer(const AbstractType* type, const AbstractValue* defaultValue) : Buffer("Buffer", type, defaultValue) {}

Buffer::Buffer(const AbstractFormat* format, const AbstractValue* defaultValue)
    : Buffer("Buffer", format, defaultValue) {}

void Buffer::init(const AbstractValue* defaultValue) {
    m_defaultValue = defaultValue ? defaultValue : m_format->getDefaultValue();
    m_numElements = new vyr::Value<std::uint64_t>("numElements", 0, "");
    m_capacityValue = new vyr::Value<std::uint64_t>("capacity", 0, "");
    addObject(m_numElements);
    addObject(m_capacityValue);
    // Added after both values have their initial 0, so the callbacks hear only of later changes,
    // whoever makes them.
    m_numElements->getUpdateEvent().addCallback(&m_resizeCallback);
    m_capacityValue->getUpdateEvent().addCallback(&m_reserveCallback);
}

Buffer::~Buffer() {
    // A copy may be referenced elsewhere and outlive the buffer, so it must not keep a pointer
    // back to it.
    for (auto& entry : m_deviceBuffers)
        entry.value->setAbstractBuffer(nullptr);
    // The callbacks go before the values are unbound, or a change made by unbinding could resize a
    // buffer that is being destroyed.
    m_numElements->getUpdateEvent().removeCallback(&m_resizeCallback);
    m_capacityValue->getUpdateEvent().removeCallback(&m_reserveCallback);
    if (m_sharedContainer)
        unregisterSharedContainer(m_sharedContainer);
    // After connect, these may be the storage's own count and capacity, which must keep their
    // bindings when one buffer goes.
    if (!m_storage) {
        m_numElements->unbind(true);
        m_capacityValue->unbind(true);
    }
}

std::size_t Buffer::getElementArraySize() const {
    return m_elementArraySize ? contentOf(m_elementArraySize) : 1;
}

bool Buffer::hasDeviceBuffer(vyr::Device* device) const {
    return m_deviceBuffers.find(device) != m_deviceBuffers.end();
}

// The first request from a device makes its copy, and later ones find it in the map. A CPU copy is
// also made known to the storage before it is filled, and is committed and marked as managed by
// the storage only if the storage has its CPU buffers by then.
DeviceBuffer* Buffer::getDeviceBuffer(vyr::Device* device) {
    if (const auto entry = m_deviceBuffers.find(device); entry != m_deviceBuffers.end())
        return entry->value;
    const vyr::ref_ptr<DeviceBuffer> created = device->createBuffer(m_type, m_format, m_defaultValue);
    registerDeviceBuffer(created);
    const bool onCpu = device == vyr::CpuDevice::instance();
    if (onCpu && m_storage)
        m_storage->registerCpuBuffer(static_cast<CpuBuffer*>(created.get()));
    if (onCpu) {
        created->update();
        if (m_storage && hasCreatedCpuBuffers()) {
            created->commit();
            created->m_storageManaged = true;
        }
    }
    return created;
}

DeviceBuffer* Buffer::getDeviceBuffer(vyr::Device* device) const {
    return const_cast<Buffer*>(this)->getDeviceBuffer(device);
}

CpuBuffer* Buffer::getCpuBuffer() const {
    // Cached to spare the map lookup; unregisterDeviceBuffer clears it when that copy leaves.
    if (!m_cpuBuffer)
        m_cpuBuffer = const_cast<Buffer*>(this)->createCpuBuffer();
    return m_cpuBuffer;
}

CpuBuffer* Buffer::createCpuBuffer() {
    return static_cast<CpuBuffer*>(getDeviceBuffer(vyr::CpuDevice::instance()));
}

void Buffer::registerDeviceBuffer(DeviceBuffer* deviceBuffer) {
    deviceBuffer->setAbstractBuffer(this);
    for (const auto& entry : m_deviceBuffers) {
        DeviceBuffer* other = entry.value;
        // One bridge is enough, so the search ends at the first copy that can share with the new
        // one. If that copy already has a handle, the new one joins it; otherwise the two get a
        // handle together.
        if (other == deviceBuffer || !ShareHandle::hasBridge(deviceBuffer, other))
            continue;
        if (ShareHandle* handle = other->getShareHandle())
            handle->addBuffer(deviceBuffer);
        else
            ShareHandle::create(deviceBuffer, other);
        break;
    }
    m_deviceBuffers.insert(deviceBuffer->getDevice(), deviceBuffer);
    findSoleCopy();
    addObject(deviceBuffer);
}

// Has to run after each change of the map, since resizeCallback trusts m_soleCopy in place of a
// walk through the entries.
void Buffer::findSoleCopy() {
    m_soleCopy = m_deviceBuffers.size() == 1 ? m_deviceBuffers.begin()->value.get() : nullptr;
}

void Buffer::unregisterDeviceBuffer(DeviceBuffer* deviceBuffer) {
    // The map may hold the last reference, so the copy is kept alive until the pointers to it have
    // been compared and cleared.
    const vyr::ref_ptr<DeviceBuffer> keep = deviceBuffer;
    deviceBuffer->setAbstractBuffer(nullptr);
    const auto entry = m_deviceBuffers.find(deviceBuffer->getDevice());
    // The device may have been given another copy since, which then stays.
    if (entry != m_deviceBuffers.end() && entry->value == deviceBuffer)
        m_deviceBuffers.erase(entry);
    findSoleCopy();
    if (m_reference == deviceBuffer)
        m_reference = nullptr;
    if (m_cpuBuffer == deviceBuffer)
        m_cpuBuffer = nullptr;
}

void Buffer::resize(std::size_t n, bool initialize) {
    // Both flags come before the count, because setting the count runs resizeCallback at once,
    // which reads them and clears m_explicitInitialize.
    m_initialize = initialize;
    m_explicitInitialize = true;
    setNumElements(n);
}

void Buffer::clear() {
    resize(0, true);
}

void Buffer::reserve(std::size_t n) {
    // A smaller request is ignored, so this never shrinks the buffer; setCapacity itself can.
    if (n >= m_capacity)
        setCapacity(n);
}

void Buffer::setNumElements(std::size_t n) {
    setContent(m_numElements, n);
}

void Buffer::setCapacity(std::size_t n) {
    setContent(m_capacityValue, n);
}

// Makes room for count rows in one device's copy while m_size stays as it is, and without
// initializing the new rows. The other copies only follow in capacity.
void Buffer::presize(std::size_t count, std::size_t first, vyr::Device* device) {
    if (count > m_capacity)
        setCapacity(count);
    // Refused, and reported, while errors do not throw.
    if (count > m_capacity)
        return;
    m_minSize = first;
    getDeviceBuffer(device)->resize(count, false);
}

void Buffer::flip() {
    for (auto& entry : m_deviceBuffers)
        if (entry.value->hasBackBuffer())
            entry.value->flip();
}

bool Buffer::hasCreatedCpuBuffers() const {
    return m_storage && m_storage->hasCreatedCpuBuffers();
}

// Asked only when the buffer would have to grow. A storage can refuse without a message here,
// while rows whose bytes do not fit are reported. Either way m_explicitInitialize is cleared,
// because the callback returns before doing so itself, and the next change of the count would
// otherwise reuse the choice made for this one.
bool Buffer::refuses(std::size_t count, std::size_t rows, bool isCapacity) {
    if (m_storage && (isCapacity ? m_storage->refusesCapacity() : m_storage->refusesCount())) {
        m_explicitInitialize = false;
        return true;
    }
    const std::size_t rowBytes = m_format->getSize();
    if (rows::fit(rows, rowBytes))
        return false;
    m_explicitInitialize = false;
    VYR_ERROR() << getPath() << ": Can not hold " << count << " rows of " << rowBytes << " bytes";
    return true;
}

void Buffer::resizeCallback(AbstractValue* value) {
    if (!value->isValid())
        return;
    const std::size_t count = contentOf(value);
    // What must fit is the grown capacity, not just the count, since that is what gets reserved
    // below.
    if (count > m_capacity && refuses(count, rows::grown(count), false))
        return;
    const std::size_t old = m_size;
    m_size = count;
    // Runs reserveCallback before going on, so the copies have their room by the time they are
    // resized.
    if (m_size > m_capacity)
        setCapacity(rows::grown(m_size));
    if (m_sharedContainer)
        shareContainerView();
    // A count changed through its value, and not through resize, says nothing about new rows, so
    // they are initialized.
    if (!m_explicitInitialize)
        m_initialize = true;
    m_explicitInitialize = false;
    if (m_storage) {
        // The storage's own setting overrides the choice made by the caller.
        m_initialize = m_storage->getInitNewInstances();
        if (hasCreatedCpuBuffers())
            getCpuBuffer()->resize(m_size, m_initialize);
    }
    // The common case of a single copy avoids the walk through the map. Inactive copies are left
    // alone in both branches.
    if (m_soleCopy) {
        if (m_soleCopy->isActive())
            m_soleCopy->resize(m_size, m_initialize);
    } else {
        for (auto& entry : m_deviceBuffers)
            if (entry.value->isActive())
                entry.value->resize(m_size, m_initialize);
    }
    // Rows past the new end no longer count: with m_minSize at 7, shrinking from 10 rows to 4
    // lowers it to 4.
    if (m_size < old)
        m_minSize = std::min(m_minSize, m_size);
    ++m_revision;
    // Only now, so that a listener that updates a copy finds the new size and revision.
    m_updateEvent.trigger(this);
}

void Buffer::reserveCallback(AbstractValue* value) {
    if (!value->isValid())
        return;
    const std::size_t capacity = contentOf(value);
    if (capacity > m_capacity && refuses(capacity, capacity, true))
        return;
    m_capacity = capacity;
    if (m_sharedContainer) {
        // The rows to keep are the container's elements, however many the copy last committed.
        CpuBuffer* cpu = getCpuBuffer();
        const std::size_t size = cpu->size();
        // With 2 committed rows, 5 container elements and room for 8, the size is 5 during the
        // reserve and 2 again afterwards. The limit by the old capacity keeps the reserve from
        // copying rows that were never allocated.
        cpu->setSize(std::max(size, std::min(m_sharedContainer->size(), cpu->capacity())));
        cpu->reserve(m_capacity);
        cpu->setSize(size);
        shareContainerView();
    }
    if (hasCreatedCpuBuffers())
        getCpuBuffer()->reserve(m_capacity);
    for (auto& entry : m_deviceBuffers)
        if (entry.value->isActive())
            entry.value->reserve(m_capacity);
    // The content is unchanged, so only the revision moves and no update event is sent.
    ++m_revision;
}

// Makes this copy the one that the buffer's revision follows. It must not be null, and the event
// comes last so that listeners see the new reference and revision together.
void Buffer::setReference(DeviceBuffer* deviceBuffer) {
    m_reference = deviceBuffer;
    m_revision = deviceBuffer->getRevision();
    m_minSize = vyr::InvalidIndex;
    m_updateEvent.trigger(this);
}

void Buffer::connect(EntityStorage* storage, const Attribute* attribute) {
    m_storage = storage;
    m_attribute = attribute;
    vyr::Component* owner = storage;
    auto* storageSize = dynamic_cast<AbstractValue*>(owner->getObject("numElements"));
    auto* storageCapacity = dynamic_cast<AbstractValue*>(owner->getObject("capacity"));
    // Rows per instance: with 4 of them, a storage of 10 instances and room for 16 gives 40 rows
    // and a capacity of 64. The capacity is set first, so that the count does not make the buffer
    // grow by its own rule.
    const std::size_t k = getElementArraySize();
    if (rows::times(k, contentOf(storageCapacity)) >= m_capacity)
        setCapacity(rows::times(k, contentOf(storageCapacity)));
    m_initialize = true;
    m_explicitInitialize = true;
    setNumElements(rows::times(k, contentOf(storageSize)));

    // Taken off before the values are bound or replaced and put back on whichever values are then
    // in use, so the exchange itself does not resize the buffer.
    m_numElements->getUpdateEvent().removeCallback(&m_resizeCallback);
    m_capacityValue->getUpdateEvent().removeCallback(&m_reserveCallback);
    // A size that is not 1, or that is bound and may change, needs a product that is worked out
    // again. Otherwise row and instance counts are the same, and the buffer takes over the
    // storage's own values.
    if (m_elementArraySize && (contentOf(m_elementArraySize) != 1 || !m_elementArraySize->getBindPath().empty())) {
        const vyr::VyrString name = owner->getName().str();
        m_numElements->setExpression("Math.Mul(@" + name + ".numElements, @elementArraySize)");
        m_capacityValue->setExpression("Math.Mul(@" + name + ".capacity, @elementArraySize)");
    } else {
        removeObject(m_numElements);
        removeObject(m_capacityValue);
        m_numElements = storageSize;
        m_capacityValue = storageCapacity;
        addObject(m_numElements, false);
        addObject(m_capacityValue, false);
    }
    m_numElements->getUpdateEvent().addCallback(&m_resizeCallback);
    m_capacityValue->getUpdateEvent().addCallback(&m_reserveCallback);
}

// Copies the source's present number and binds to the same path, instead of sharing the source. It
// has to come before connect, which decides by this value whether the counts are multiplied.
void Buffer::setElementArraySize(const AbstractValue* source) {
    if (m_elementArraySize)
        removeObject(m_elementArraySize);
    m_elementArraySize = new vyr::Value<std::uint64_t>("elementArraySize", contentOf(source));
    m_elementArraySize->bind(source->getBindPath());
    addObject(m_elementArraySize);
}

void Buffer::registerSharedContainer(vyr::Container* container) {
    m_sharedContainer = container;
    CpuBuffer* cpu = getCpuBuffer();
    cpu->setInitElements(false);
    cpu->m_containerManaged = true;
    shareContainerView();
}

void Buffer::unregisterSharedContainer(vyr::Container* /*container*/) {
    // An empty view takes the buffer's memory away from the container, which would otherwise keep
    // an address that the buffer may free.
    if (m_sharedContainer)
        m_sharedContainer->shareBuffer(nullptr, 0, 0);
    m_sharedContainer = nullptr;
}

void Buffer::shareContainerView() {
    m_sharedContainer->shareBuffer(getCpuBuffer()->ptr(), m_size, m_capacity);
}

void Buffer::print() const {
    std::cout << "== Buffer: " << getPath() << '\n';
    if (m_size == 0)
        return;
    const AbstractFormat* ascii = m_type->getFormat("ascii");
    if (!ascii) {
        std::cout << getPath() << ": Can not print buffer of type '" << m_type->getName()
                  << "', does not have an ascii format...\n\n";
        return;
    }
    CpuBuffer* cpu = getCpuBuffer();
    // The newest rows may be on another device, so the CPU copy is brought up to date before it is
    // read.
    cpu->update();
    // One text value serves all the rows, each conversion overwriting the last.
    const vyr::ref_ptr<AbstractValue> text = new AbstractValue("text", ascii);
    for (std::size_t i = 0; i < m_size; ++i) {
        transform(text->ptr(), ascii, cpu->getElement(i), m_format, 1);
        std::cout << '[' << i << "]: " << *static_cast<const vyr::VyrString*>(text->ptr()) << '\n';
    }
    std::cout << '\n';
}

} // namespace vyrData
