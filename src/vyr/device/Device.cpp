/*
 * Supplies what devices have in common: their model, their XML loader, a table of preferred
 * formats per type, and the shorter ways to create a buffer. Those overloads fill in what the
 * caller left out, from type name to type, then format, then default value, and end in the
 * overload that takes all three, which the concrete devices implement.
 */
#include <vyr/device/Device.h>

#include <vyr/Initializer.h>
#include <vyr/Logger.h>
#include <vyr/object/Model.h>
#include <vyr/object/XmlError.h>
#include <vyr/object/XmlLoaderRegistrator.h>
#include <vyrNet/RemoteDevice.h>

#include <stdexcept>

#include "vyr/object/Descriptions.h"

namespace vyr {

using vyrData::AbstractFormat;
using vyrData::AbstractType;

namespace {

const InitializerRegistrator s_model(&Device::ClassModel);
const XmlLoaderRegistrator s_loader("Device", &Device::load);

} // namespace

Model* Device::ClassModel() {
    // Built on the first call, which builds the parent model before it, so the order in which
    // static objects are initialized does not matter.
    static Model* const s_classModel = createBuiltinModel("Device", Component::ClassModel());
    return s_classModel;
}

Device* Device::load(TiXmlElement* element, Device* /*device*/) {
    const VyrString type = requireAttribute(element, "type", "Device must specify a type");
    // Network devices are the one kind that can be loaded from XML here; another type is an error.
    if (type == "Network")
        return vyrNet::Device::load(element, nullptr);
    VYR_XML_ERROR(element, "Unknown device type '%s'", type.c_str());
}

Device::Device(const Name& name, Type type, const VyrString& implementationName, ByteOrder byteOrder)
    : Component(name, ClassModel()), m_type(type), m_implementationName(implementationName), m_byteOrder(byteOrder) {}

void Device::setTypeFormat(const AbstractType* type, const AbstractFormat* format) {
    m_typeFormats.insert(type, format);
}

void Device::setTypeFormat(const VyrString& typeName, const VyrString& formatName) {
    const AbstractType* type = vyrData::getType(typeName);
    // The type is tested before it is asked for the format, so one message covers an unknown type
    // and an unknown format. The table then stays as it was, whereas createBuffer() throws for
    // such names.
    if (const AbstractFormat* format = type ? type->getFormat(formatName) : nullptr)
        setTypeFormat(type, format);
    else
        VYR_ERROR() << "No format named '" << typeName << ':' << formatName << "'";
}

const AbstractFormat* Device::getTypeFormat(const AbstractType* type) const {
    const auto entry = m_typeFormats.find(type);
    // The type must not be null, since it supplies the format when the table has no entry for it.
    return entry != m_typeFormats.end() ? entry->value : type->getDefaultFormat();
}

vyrData::DeviceBuffer* Device::createBuffer(const AbstractType* type, const AbstractFormat* format) {
    // The format must not be null, because the default value is read from it.
    return createBuffer(type, format, format->getDefaultValue());
}

vyrData::DeviceBuffer* Device::createBuffer(const AbstractType* type) {
    // A format chosen with setTypeFormat() takes effect here, for buffers created after that call.
    return createBuffer(type, getTypeFormat(type));
}

vyrData::DeviceBuffer* Device::createBuffer(const VyrString& typeName) {
    const AbstractType* type = vyrData::getType(typeName);
    if (!type)
        throw std::invalid_argument("No type named '" + typeName + "'");
    return createBuffer(type);
}

vyrData::DeviceBuffer* Device::createBuffer(const VyrString& typeName, const VyrString& formatName) {
    const AbstractType* type = vyrData::getType(typeName);
    const AbstractFormat* format = type ? type->getFormat(formatName) : nullptr;
    if (!format)
        throw std::invalid_argument("No format named '" + typeName + ':' + formatName + "'");
    // The named format is used as it is, without consulting the table of preferred formats.
    return createBuffer(type, format);
}

} // namespace vyr
