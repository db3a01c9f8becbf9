/*
 * Keeps a parameter's value in an inner AbstractValue, m_value, which either carries its own
 * expression or number or is bound to another value. setExpression(), setReal() and bind() switch
 * between these, _bind() links m_value to its source, and commit() writes the value back to the
 * root of the binding. Updates of m_value reach the parameter's own listeners through
 * triggerUpdateCallback().
 */
#include <vyr/parameter/ScalarParameter.h>

#include <vyr/Initializer.h>
#include <vyr/object/Model.h>
#include <vyr/object/XmlLoaderRegistrator.h>

#include "vyr/object/Descriptions.h"
#include "vyr/object/KeepAlive.h"
#include "vyr/value/Expressions.h"

namespace vyr {

namespace {

const InitializerRegistrator s_model(&ScalarParameter::ClassModel);
const XmlLoaderRegistrator s_loader("Parameter.Scalar", &ScalarParameter::load);

} // namespace

Model* ScalarParameter::ClassModel() {
    static Model* const s_classModel = createBuiltinModel("Parameter.Scalar", Parameter::ClassModel());
    return s_classModel;
}

ScalarParameter::ScalarParameter(const Name& name, const vyrData::AbstractFormat* format, unsigned char accessMode,
                                 const VyrString& expression)
    : Parameter(ClassModel(), SCALAR, name, format, accessMode, Path()), m_value(new AbstractValue("value", format)) {
    m_value->setContext(this);
    // The parameter starts out bound to its own value. Calling setBinding() directly triggers no
    // bind event.
    setBinding(m_value);
    m_value->getUpdateEvent().addCallback(&m_listener);
    setExpression(expression);
}

ScalarParameter::ScalarParameter(const Name& name, const vyrData::AbstractFormat* format, unsigned char accessMode,
                                 AbstractValue* value)
    : ScalarParameter(name, format, accessMode) {
    bind(value);
}

// The inner value lives on while others are bound to it.
ScalarParameter::~ScalarParameter() {
    m_value->getUpdateEvent().removeCallback(&m_listener);
    m_value->setContext(nullptr);
}

void ScalarParameter::setExpression(const VyrString& expression) {
    if (expression.empty())
        return;
    if (expression.starts_with('@'))
        return bind(Path(expression));
    m_value->setExpression(expression);
    bind(m_value);
}

void ScalarParameter::setReal(double real) {
    const vyrData::AbstractFormat* format = vyrData::getFormat<double>();
    // Checked before unbind(), so a refused number leaves the binding and its path untouched.
    if (!m_value->accepts(format))
        return;
    // unbind() also clears the path, so a later rebind() does not replace the number. It leaves no
    // binding behind, so the inner value has to be set as the binding again.
    unbind();
    setBinding(m_value);
    if (m_value->setFormat(format))
        m_value->setConverted(&real, format);
}

void ScalarParameter::setRequired(bool isRequired) {
    Parameter::setRequired(isRequired);
    // An optional parameter without a valid value gets the default, provided that the format is
    // known.
    if (!isRequired && !isValid() && m_value->getFormat())
        m_value->setDefaultValue();
}

bool ScalarParameter::checkBinding(Object* object) {
    const AbstractValue* source = valueOf(object);
    // An object without a value passes here; _bind() then clears the binding but leaves m_value
    // alone.
    return !source || source == m_value || m_value->mayBindTo(source);
}

void ScalarParameter::_bind(Object* object) {
    AbstractValue* source = valueOf(object);
    setBinding(source ? object : nullptr);
    if (!object)
        return m_value->unbind(true);

    // The task goes on reading what it read before.
    if (!source)
        return;
    // A parameter declared without a type takes over the format of the value it is bound to.
    if (!getFormat())
        setFormat(source->getFormat());
    if (source != m_value)
        m_value->bind(source);
}

void ScalarParameter::commit() {
    if ((getAccessMode() & WRITE) && isValid())
        m_value->getRootBinding()->set(m_value);
}

void ScalarParameter::triggerUpdateCallback(AbstractValue* value) {
    // A listener may release the parameter while the event is still being triggered.
    const auto alive = keepAlive(this);
    if (!getFormat())
        setFormat(value->getFormat());
    getUpdateEvent().trigger(this);
}

Object* ScalarParameter::getResourceImpl(const Path& path, Model* model) {
    return path.root() == "value" ? m_value.get() : Parameter::getResourceImpl(path, model);
}

ScalarParameter* ScalarParameter::load(TiXmlElement* element, Device* device) {
    const Name name = requireAttribute(element, "name", "Parameter does not have a name");
    const vyrData::AbstractFormat* format = element->Attribute("type") ? vyrData::getFormat(element, device) : nullptr;
    const char* mode = element->Attribute("mode");

    ref_ptr<ScalarParameter> parameter = new ScalarParameter(
        name, format, mode ? vyrData::parseAccessMode(mode) : +READ, expressionInBindText(element->Attribute("bind")));
    parameter->configure(element);
    return parameter.release();
}

void ScalarParameter::configure(TiXmlElement* element) {
    if (const char* path = element->Attribute("bind"))
        bind(Path(path));
    // Read after bind, so a non-empty value attribute is applied on top of it. The required
    // attribute comes last because the default it may bring in is meant only for a parameter that
    // has no valid value by then.
    if (const char* expression = element->Attribute("value"))
        setExpression(expression);
    readRequired(element);
}

} // namespace vyr
