/*
 * Builds the attributes of entities, from XML elements or from code. The kinds differ in the type,
 * format, default, persistency and count that they pass to the common base constructor, and each
 * then sets its own model. The load functions check the element first and report a bad one through
 * VYR_XML_ERROR, so that the constructors get a type and format that were found. Containers load
 * their element as a scalar attribute and derive their own type's name from its format.
 */
#include <vyrData/attribute/Attribute.h>

#include <vyr/Initializer.h>
#include <vyr/Logger.h>
#include <vyr/object/Model.h>
#include <vyr/object/XmlError.h>
#include <vyr/value/Value.h>
#include <vyrData/entity/EntityModel.h>
#include <vyrData/format/Element.h>

#include "vyr/object/Descriptions.h"

#include <cstring>
#include <ostream>

namespace vyrData {

using vyr::AbstractValue;
using vyr::Model;
using vyr::Name;
using vyr::ref_ptr;
using vyr::TiXmlElement;
using vyr::VyrString;

namespace {

// Registered so that a model does not depend on a first attribute of its kind being made.
const vyr::InitializerRegistrator s_attributeModel(&Attribute::ClassModel);
const vyr::InitializerRegistrator s_scalarModel(&ScalarAttribute::ClassModel);
const vyr::InitializerRegistrator s_pointerModel(&PointerAttribute::ClassModel);
const vyr::InitializerRegistrator s_sharedModel(&SharedAttribute::ClassModel);
const vyr::InitializerRegistrator s_containerModel(&ContainerAttribute::ClassModel);
const vyr::InitializerRegistrator s_arrayModel(&ArrayAttribute::ClassModel);
const vyr::InitializerRegistrator s_vectorModel(&VectorAttribute::ClassModel);

// A missing word means DYNAMIC, but an unknown one is an error. The comparison is exact, so
// "Static" is refused.
std::size_t readPersistency(TiXmlElement* element) {
    const char* text = element->Attribute("persistency");
    if (!text)
        return Attribute::DYNAMIC;
    for (const auto& [word, persistency] :
         {std::pair{"static", Attribute::STATIC}, std::pair{"dynamic", Attribute::DYNAMIC},
          std::pair{"frame", Attribute::FRAME}}) {
        if (std::strcmp(text, word) == 0)
            return persistency;
    }
    VYR_XML_ERROR(element, "Unknown persistency type '%s'", text);
}

/// Null for one element per instance.
ref_ptr<AbstractValue> readNumElements(TiXmlElement* element) {
    const char* text = element->Attribute("numElements");
    // Only the exact text "1" counts as one element here; "01" would become a value with an
    // expression like any other text.
    if (!text || std::strcmp(text, "1") == 0)
        return nullptr;
    ref_ptr<vyr::Value<std::uint64_t>> count = new vyr::Value<std::uint64_t>("numElements");
    count->setExpression(text);
    return count;
}

} // namespace

// The model is made on the first call and kept by the static. The parent's ClassModel runs first,
// as an argument, so a parent exists before its child whatever the order of the initializers.
Model* Attribute::ClassModel() {
    static Model* const s_model = vyr::createBuiltinModel("Attribute", vyr::Object::ClassModel());
    return s_model;
}

Model* ScalarAttribute::ClassModel() {
    static Model* const s_model = vyr::createBuiltinModel("Attribute.Scalar", Attribute::ClassModel());
    return s_model;
}

Model* PointerAttribute::ClassModel() {
    static Model* const s_model = vyr::createBuiltinModel("Attribute.Pointer", Attribute::ClassModel());
    return s_model;
}

Model* SharedAttribute::ClassModel() {
    static Model* const s_model = vyr::createBuiltinModel("Attribute.Shared", Attribute::ClassModel());
    return s_model;
}

Model* ContainerAttribute::ClassModel() {
    static Model* const s_model = vyr::createBuiltinModel("Attribute.Container", Attribute::ClassModel());
    return s_model;
}

Model* ArrayAttribute::ClassModel() {
    static Model* const s_model = vyr::createBuiltinModel("Attribute.Array", ContainerAttribute::ClassModel());
    return s_model;
}

Model* VectorAttribute::ClassModel() {
    static Model* const s_model = vyr::createBuiltinModel("Attribute.Vector", ContainerAttribute::ClassModel());
    return s_model;
}

Attribute::Attribute() : vyr::Object(Name(), vyr::Object::ClassModel()) {}

// Without a format the type's default one is taken, so type must not be null then. A format that
// is given is used as it is, without a check that it belongs to the type.
Attribute::Attribute(const Name& name, const AbstractType* type, const AbstractFormat* format,
                     AbstractValue* defaultValue, std::size_t persistency, AbstractValue* numElements)
    : vyr::Object(name, ClassModel()), m_type(type), m_format(format ? format : type->getDefaultFormat()),
      m_defaultValue(defaultValue), m_numElements(numElements), m_persistency(persistency) {
    // The attribute then points at the format's own default value. Changing it through the
    // attribute would change it for the format as well, hence the const that is cast away here
    // must still be respected.
    if (!m_defaultValue && m_format)
        m_defaultValue = const_cast<AbstractValue*>(m_format->getDefaultValue());
}

// An attribute "size" of an entity "Ball" gives "Ball.size"; before it belongs to an entity it
// gives "size".
VyrString Attribute::fullName() const {
    return m_entity ? VyrString(m_entity->getName().str()) + "." + getName().str() : VyrString(getName().str());
}

// The value must be in the attribute's own format, as transform reads it by m_format. A type
// without an ascii format only logs a message and writes nothing to the stream.
void Attribute::print(const void* value, std::ostream& stream) const {
    const AbstractFormat* ascii = m_type->getFormat("ascii");
    if (!ascii) {
        VYR_INFO() << "Can not print value of type '" << m_type->getName() << "', no ascii format available...";
        return;
    }
    // An ascii element is a VyrString. Element makes it before transform writes to it, and its
    // pointer is valid only as long as text lives.
    Element text(ascii);
    transform(text.ptr(), ascii, value, m_format, 1);
    stream << *static_cast<const VyrString*>(text.ptr());
}

ScalarAttribute::ScalarAttribute(const Name& name, const AbstractType* type, const AbstractFormat* format,
                                 AbstractValue* defaultValue, std::size_t persistency, AbstractValue* numElements)
    : Attribute(name, type, format, defaultValue, persistency, numElements) {
    // The base constructor has already set the model of a plain Attribute. Constructors run from
    // base to derived, so the last call, that of the actual kind, is the one that stays.
    setModel(ClassModel());
}

ScalarAttribute* ScalarAttribute::load(TiXmlElement* element) {
    const char* name = vyr::requireAttribute(element, "name", "Attribute must have a name!");
    const AbstractFormat* format = vyrData::getFormat(element, nullptr);
    if (!format)
        VYR_XML_ERROR(element, "Must specify a type!");
    // The old spelling is refused rather than ignored, as the attribute would otherwise silently
    // get the default value of its format.
    if (element->Attribute("defaultValue"))
        VYR_XML_ERROR(element, "Attribute syntax update, Use 'value' instead!");
    ref_ptr<AbstractValue> defaultValue;
    if (const char* value = element->Attribute("value"))
        defaultValue = new AbstractValue("default", format, value);
    const std::size_t persistency = readPersistency(element);
    // The temporary that readNumElements returns lives until the end of this statement, so the
    // count still exists while the constructor takes it.
    return new ScalarAttribute(name, format->getType(), format, defaultValue.get(), persistency,
                               readNumElements(element).get());
}

PointerAttribute::PointerAttribute(const Name& name, const AbstractType* type, const AbstractFormat* format,
                                   AbstractValue* defaultValue, std::size_t persistency)
    : Attribute(name, type, format, defaultValue, persistency, nullptr) {
    setModel(ClassModel());
}

// Only the name is read from the element. The type is fixed, the null format selects that type's
// default one, and the persistency is DYNAMIC whatever the element says.
PointerAttribute* PointerAttribute::load(TiXmlElement* element) {
    const char* name = vyr::requireAttribute(element, "name", "Attribute must have a name!");
    return new PointerAttribute(name, getOrCreateType("Pointer"), nullptr, nullptr, DYNAMIC);
}

// A shared attribute is STATIC and passes no default or count; its value is kept as the text of an
// expression.
SharedAttribute::SharedAttribute(const Name& name, const AbstractType* type, const VyrString& expression)
    : Attribute(name, type, nullptr, nullptr, STATIC, nullptr), m_expression(expression) {
    setModel(ClassModel());
}

SharedAttribute* SharedAttribute::load(TiXmlElement* element) {
    const char* name = vyr::requireAttribute(element, "name", "Attribute must have a name");
    const char* typeName = vyr::requireAttribute(element, "type", "Attribute must have a type");
    const AbstractType* type = vyrData::getType(typeName);
    // A type without a default format is refused too, since the constructor passes no format and
    // would be left with none.
    if (!type || !type->getDefaultFormat())
        VYR_XML_ERROR(element, "No type named '%s'", typeName);
    const char* value = element->Attribute("value");
    return new SharedAttribute(name, type, value ? value : "");
}

// The container takes over the persistency of its elements, so elementAttribute must not be null.
// It passes no count of its own; a numElements from the element stays with the element attribute.
ContainerAttribute::ContainerAttribute(const Name& name, ScalarAttribute* elementAttribute, const AbstractType* type)
    : Attribute(name, type, nullptr, nullptr, elementAttribute->getPersistency(), nullptr),
      m_elementAttribute(elementAttribute) {
    setModel(ClassModel());
}

// Reads the element as a scalar attribute and looks up the container type by name: for the kind
// "Array" and elements whose format is called F, that is "Array<F>". Both results are set when it
// returns normally.
void ContainerAttribute::readContainer(TiXmlElement* element, const char* kind, ref_ptr<ScalarAttribute>& elements,
                                       const AbstractType*& type) {
    elements = ScalarAttribute::load(element);
    const VyrString typeName = VyrString(kind) + "<" + elements->getDefaultFormat()->fullName() + ">";
    try {
        type = vyrData::getType(typeName);
    } catch (const std::exception&) {
        // An exception from the type lookup is turned into a null type, so that both ways to fail
        // end in the one error below, which names the element.
        type = nullptr;
    }
    if (!type || !type->getDefaultFormat())
        VYR_XML_ERROR(element, "Unable to create the container type '%s'", typeName.c_str());
}

ArrayAttribute::ArrayAttribute(const Name& name, ScalarAttribute* elementAttribute, const AbstractType* type)
    : ContainerAttribute(name, elementAttribute, type) {
    setModel(ClassModel());
}

ArrayAttribute* ArrayAttribute::load(TiXmlElement* element) {
    ref_ptr<ScalarAttribute> elements;
    const AbstractType* type = nullptr;
    readContainer(element, "Array", elements, type);
    // The container and its element attribute share one name.
    return new ArrayAttribute(elements->getName(), elements.get(), type);
}

VectorAttribute::VectorAttribute(const Name& name, ScalarAttribute* elementAttribute, const AbstractType* type)
    : ContainerAttribute(name, elementAttribute, type) {
    setModel(ClassModel());
}

VectorAttribute* VectorAttribute::load(TiXmlElement* element) {
    ref_ptr<ScalarAttribute> elements;
    const AbstractType* type = nullptr;
    readContainer(element, "Vector", elements, type);
    // A vector's elements lie in a buffer that grows by moving its bytes.
    const AbstractFormat* format = elements->getDefaultFormat();
    // ArrayAllocator makes the same demand when it is built; checking here reports it at the
    // element that caused it.
    if (!format->isPlain())
        VYR_XML_ERROR(element, "The elements of a vector must be plain data, and %s is not",
                      format->fullName().c_str());
    return new VectorAttribute(elements->getName(), elements.get(), type);
}

} // namespace vyrData
