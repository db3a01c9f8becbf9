/*
 * Connects a parameter to a buffer and to that buffer's counterpart on the task's device. Binding
 * goes through _bind(), which takes a buffer directly or follows another array parameter by
 * listening to its bind and unbind events; both ways end in setBuffer(). update() then activates
 * the device buffer and brings it up to date, and commit() deactivates it and commits it if the
 * parameter may write.
 */
#include <vyr/parameter/ArrayParameter.h>

#include <vyr/Initializer.h>
#include <vyr/device/CpuDevice.h>
#include <vyr/object/Model.h>
#include <vyr/object/XmlError.h>
#include <vyr/object/XmlLoaderRegistrator.h>
#include <vyr/task/Task.h>
#include <vyrData/Buffer.h>
#include <vyrData/entity/EntityStorage.h>

#include "vyr/object/Descriptions.h"

#include <algorithm>
#include <cstdlib>

namespace vyr {

using vyrData::Buffer;

namespace {

const InitializerRegistrator s_model(&ArrayParameter::ClassModel);
const XmlLoaderRegistrator s_loader("Parameter.Array", &ArrayParameter::load);

/// A parameter that no task has added yet works on the CPU.
Device* deviceOf(const Parameter* parameter) {
    const Task* task = parameter->getTask();
    Device* device = task ? task->getDevice() : nullptr;
    return device ? device : CpuDevice::instance();
}

} // namespace

Model* ArrayParameter::ClassModel() {
    static Model* const s_classModel = createBuiltinModel("Parameter.Array", Parameter::ClassModel());
    return s_classModel;
}

// The format stays null until evaluateFormat() asks the device for one that suits the type.
ArrayParameter::ArrayParameter(const Name& name, const vyrData::AbstractType* type, unsigned char accessMode,
                               const Path& bindPath)
    : Parameter(ClassModel(), ARRAY, name, nullptr, accessMode, bindPath), m_type(type) {}

ArrayParameter::ArrayParameter(const Name& name, const vyrData::AbstractType* type, unsigned char accessMode,
                               Buffer* buffer)
    : ArrayParameter(name, type, accessMode, Path()) {
    bind(buffer);
}

ArrayParameter::ArrayParameter(const Name& name, const vyrData::AbstractFormat* format, unsigned char accessMode,
                               const Path& bindPath)
    : Parameter(ClassModel(), ARRAY, name, format, accessMode, bindPath), m_type(format->getType()) {}

ArrayParameter::ArrayParameter(const Name& name, const vyrData::AbstractFormat* format, unsigned char accessMode,
                               Buffer* buffer)
    : ArrayParameter(name, format, accessMode, Path()) {
    bind(buffer);
}

ArrayParameter::~ArrayParameter() {
    // Unbinding here still reaches this class's _bind(), which the base destructor could no longer
    // call. bind() returns early when nothing is bound, so leaveParent() is called separately to
    // make sure the listeners are gone.
    bind(static_cast<Object*>(nullptr));
    leaveParent();
}

// An element array of no rows leaves no instance to work on.
std::size_t ArrayParameter::getNumElements() const {
    const std::size_t arraySize = m_buffer ? m_buffer->getElementArraySize() : 0;
    return arraySize == 0 ? 0 : m_buffer->size() / arraySize;
}

void ArrayParameter::setLocalSize(std::size_t n) {
    bind(static_cast<Object*>(nullptr));
    m_localSize = n;
}

void ArrayParameter::synchronizeArray() {
    if (m_array.isValid())
        m_array.setBuffer(m_array.buffer());
}

void ArrayParameter::setBuffer(Buffer* buffer) {
    // The old device buffer must forget this parameter before the pointer to it is replaced.
    if (m_deviceBuffer)
        m_deviceBuffer->removeBinding(this);
    m_array = vyrData::AbstractArray();
    if (!buffer) {
        m_buffer = nullptr;
        m_deviceBuffer = nullptr;
        return;
    }
    Device* device = deviceOf(this);
    m_buffer = buffer;
    m_deviceBuffer = buffer->getDeviceBuffer(device);
    m_deviceBuffer->addBinding(this);

    const VyrString& typeName = buffer->getType()->getName().str();
    if (typeName.ends_with("Ptr") && buffer->getStorage() && device == CpuDevice::instance())
        buffer->getStorage()->createAllCpuBuffers();
    // Only a CPU buffer is given to m_array; with another kind of device buffer the array stays as
    // it was reset above.
    if (auto* cpu = dynamic_cast<vyrData::CpuBuffer*>(m_deviceBuffer.get()))
        m_array.setBuffer(cpu);
    getUpdateEvent().trigger(this);
}

void ArrayParameter::_bind(Object* object) {
    leaveParent();
    setBinding(object);
    if (auto* parent = dynamic_cast<ArrayParameter*>(object)) {
        // The parent's present buffer is taken at once, and its events cover later changes. If the
        // parent moves from buffer X to Y, its unbind event clears the buffer here and its bind
        // event then brings in Y.
        setBuffer(parent->getBuffer());
        followParent(parent);
    } else if (auto* buffer = dynamic_cast<Buffer*>(object)) {
        setBuffer(buffer);
    } else {
        // Any other object is refused by clearing the binding, which also keeps bind() from
        // triggering the bind event.
        setBinding(nullptr);
        setBuffer(nullptr);
    }
}

void ArrayParameter::followParent(Parameter* parent) {
    m_parent = static_cast<ArrayParameter*>(parent);
    m_parent->getBindEvent().addCallback(&m_parentBindListener);
    m_parent->getUnbindEvent().addCallback(&m_parentUnbindListener);
}

void ArrayParameter::leaveParent() {
    if (!m_parent)
        return;
    m_parent->getBindEvent().removeCallback(&m_parentBindListener);
    m_parent->getUnbindEvent().removeCallback(&m_parentUnbindListener);
    m_parent = nullptr;
}

void ArrayParameter::parentBindCallback(Parameter* parent) {
    setBuffer(static_cast<ArrayParameter*>(parent)->getBuffer());
}

void ArrayParameter::parentUnbindCallback(Parameter* /*parent*/) {
    // The parent triggers this event before it lets go of its buffer, so asking it for one here
    // would give back the old buffer.
    setBuffer(nullptr);
}

void ArrayParameter::update() {
    if (!m_deviceBuffer)
        return;
    m_deviceBuffer->setActive(true);
    // Equal revisions mean that the device buffer is current, so the update is skipped.
    if (m_deviceBuffer->getRevision() != m_buffer->getRevision())
        m_deviceBuffer->update();
    synchronizeArray();
}

void ArrayParameter::commit() {
    if (!m_deviceBuffer)
        return;
    m_deviceBuffer->setActive(false);
    if (getAccessMode() & WRITE)
        m_deviceBuffer->commit();
}

void ArrayParameter::deactivate() {
    if (m_deviceBuffer)
        m_deviceBuffer->setActive(false);
}

void ArrayParameter::evaluateFormat() {
    Device* device = deviceOf(this);
    setFormat(device->getTypeFormat(m_type));
    // The device may differ from the one in use when the buffer was bound, so the device buffer is
    // fetched again.
    if (m_buffer)
        setBuffer(m_buffer.get());
}

Object* ArrayParameter::getResourceImpl(const Path& path, Model* model) {
    // These names are checked before the base class passes the path on to the binding. Without a
    // buffer they get no special treatment.
    if (m_buffer && path.root() == "numElements")
        return m_buffer->getNumElementsValue();
    if (m_buffer && path.root() == "buffer")
        return m_buffer->getResourceImpl(path.tail(), model);
    return Parameter::getResourceImpl(path, model);
}

ArrayParameter* ArrayParameter::load(TiXmlElement* element, Device* device) {
    const VyrString name = requireAttribute(element, "name", "Parameter does not have a name");
    const vyrData::AbstractFormat* format = vyrData::getFormat(element, device);
    if (!format)
        VYR_XML_ERROR(element, "Parameter '%s' does not name its type", name.c_str());
    unsigned char mode = READ;
    // localSize takes precedence over a mode attribute, and a parameter with neither is READ.
    if (element->Attribute("localSize"))
        mode = READ_WRITE;
    else if (const char* text = element->Attribute("mode"))
        mode = vyrData::parseAccessMode(text);
    const char* bindText = element->Attribute("bind");
    ref_ptr<ArrayParameter> parameter = new ArrayParameter(name, format, mode, Path(bindText ? bindText : ""));
    parameter->configure(element);
    return parameter.release();
}

void ArrayParameter::configure(TiXmlElement* element) {
    if (element->Attribute("format"))
        VYR_XML_ERROR(element, "Use type instead");
    if (const char* path = element->Attribute("bind"))
        bind(Path(path));
    // strtol() gives 0 for text that is not a number and max() raises a negative size to 0, so
    // "-3" gives 0 and "128" gives 128.
    if (const char* localSize = element->Attribute("localSize"))
        setLocalSize(static_cast<std::size_t>(std::max(0L, std::strtol(localSize, nullptr, 10))));
    readRequired(element);
}

} // namespace vyr
