/*
 * Represents a named parameter whose kind and data type are settled by what it is bound to. The
 * constructor hands the expression to init(), which binds to a path or to a value that the
 * parameter creates for itself. _bind() then derives the kind and the type from the bound object
 * and listens to its value, if there is one. Updates of that value are passed on as updates of the
 * parameter. It holds no data to transfer, so update() and commit() abort.
 */
#include <vyr/parameter/UnresolvedParameter.h>

#include <vyr/Initializer.h>
#include <vyr/object/Model.h>
#include <vyr/object/XmlError.h>
#include <vyrData/Buffer.h>

#include "vyr/object/Descriptions.h"
#include "vyr/object/KeepAlive.h"

namespace vyr {

namespace {

const InitializerRegistrator s_model(&UnresolvedParameter::ClassModel);

Parameter::MetaType metaTypeOf(const TiXmlElement* element) {
    const Name kind = Path(element->Value()).back();
    if (kind == "Scalar")
        return Parameter::SCALAR;
    if (kind == "Array")
        return Parameter::ARRAY;
    if (kind == "Pointer")
        return Parameter::POINTER;
    VYR_XML_ERROR(element, "Unknown parameter tag: %s", element->Value());
}

} // namespace

Model* UnresolvedParameter::ClassModel() {
    static Model* const s_classModel = createBuiltinModel("Parameter.Unresolved", Parameter::ClassModel());
    return s_classModel;
}

UnresolvedParameter::UnresolvedParameter(const Name& name, const VyrString& expression)
    : UnresolvedParameter(name, UNRESOLVED, expression) {}

UnresolvedParameter::UnresolvedParameter(const Name& name, MetaType metaType, const VyrString& expression)
    : Parameter(ClassModel(), metaType, name, nullptr, 0, Path()) {
    init(expression);
}

UnresolvedParameter::~UnresolvedParameter() {
    // The listener is registered by its address, so it has to leave the value's event before this
    // object goes away.
    watch(nullptr);
    if (m_ownValue && m_ownValue->getContext() == this)
        m_ownValue->setContext(nullptr);
}

void UnresolvedParameter::init(const VyrString& expression) {
    // A pointer has a type even without a binding, so one with an empty expression already passes
    // isValid().
    if (getMetaType() == POINTER)
        m_type = vyrData::getType<Object*>();
    if (expression.empty())
        return;
    // Text that starts with '@' names an object to bind to. Other text, such as "2", becomes the
    // expression of the parameter's own value.
    if (expression.starts_with('@'))
        return bind(Path(expression));

    m_ownValue = new AbstractValue("value");
    m_ownValue->setContext(this);
    m_ownValue->setExpression(expression);
    bind(m_ownValue);
}

void UnresolvedParameter::_bind(Object* object) {
    watch(valueOf(object));
    setBinding(object);

    if (const auto* parameter = dynamic_cast<const Parameter*>(object)) {
        // A kind given at construction is kept: an ARRAY bound to a scalar parameter stays an
        // ARRAY, though it takes over the type.
        if (getMetaType() == UNRESOLVED)
            setMetaType(parameter->getMetaType());
        m_type = parameter->getType();
    } else if (m_watchedValue) {
        // A pointer refers to the value as an object, so the type of the contents is not taken
        // over.
        if (getMetaType() == POINTER)
            return;
        setMetaType(SCALAR);
        m_type = m_watchedValue->getType();
    } else if (const auto* buffer = dynamic_cast<const vyrData::Buffer*>(object)) {
        if (getMetaType() == POINTER)
            return;
        setMetaType(ARRAY);
        m_type = buffer->getType();
    } else if (object) {
        if (getMetaType() == UNRESOLVED)
            setMetaType(POINTER);
        m_type = vyrData::getType<Object*>();
    }
}

void UnresolvedParameter::watch(AbstractValue* value) {
    if (m_watchedValue)
        m_watchedValue->getUpdateEvent().removeCallback(&m_listener);
    m_watchedValue = value;
    if (value)
        value->getUpdateEvent().addCallback(&m_listener);
}

bool UnresolvedParameter::isValid() const {
    if (getMetaType() == UNRESOLVED || !m_type)
        return false;
    if (getMetaType() != SCALAR)
        return true;
    // A scalar is as valid as its source, whereas arrays and pointers only need a type.
    const auto* parameter = dynamic_cast<const Parameter*>(getBinding());
    return parameter ? parameter->isValid() : m_watchedValue && m_watchedValue->isValid();
}

void UnresolvedParameter::triggerUpdateCallback(AbstractValue* value) {
    const auto alive = keepAlive(this);
    // The type of a value may still be unknown when it is bound, so it is picked up from a later
    // update.
    if (!m_type)
        m_type = value->getType();
    getUpdateEvent().trigger(this);
}

void UnresolvedParameter::update() {
    VYR_ABORT("%s: Unresolved parameters can not be updated", getPath().c_str());
}

void UnresolvedParameter::commit() {
    VYR_ABORT("%s: Unresolved parameters can not be commited", getPath().c_str());
}

UnresolvedParameter* UnresolvedParameter::load(TiXmlElement* element, Device* /*device*/) {
    const Name name = requireAttribute(element, "instance", "UnresolvedParameter must be an instance");
    // If both attributes are present, "bind" wins. With neither, the parameter stays unbound.
    const char* expression = element->Attribute("bind") ? element->Attribute("bind") : element->Attribute("value");
    return new UnresolvedParameter(name, metaTypeOf(element), expression ? expression : "");
}

} // namespace vyr
