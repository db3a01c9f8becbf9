/*
 * Binds a parameter to an object's address, held in the inner value m_pointer. _bind() either
 * binds m_pointer to another compatible value or aims it at the object itself. When the parameter
 * is given a context, stopHoldingOwners() keeps it from holding on to its own ancestors.
 */
#include <vyr/parameter/PointerParameter.h>

#include <vyr/Initializer.h>
#include <vyr/object/Model.h>
#include <vyr/object/XmlLoaderRegistrator.h>

#include "vyr/object/Descriptions.h"

namespace vyr {

namespace {

const InitializerRegistrator s_model(&PointerParameter::ClassModel);
const XmlLoaderRegistrator s_loader("Parameter.Pointer", &PointerParameter::load);

} // namespace

Model* PointerParameter::ClassModel() {
    static Model* const s_classModel = createBuiltinModel("Parameter.Pointer", Parameter::ClassModel());
    return s_classModel;
}

PointerParameter::PointerParameter(const Name& name, const Path& bindPath)
    : Parameter(ClassModel(), POINTER, name, vyrData::getFormat<Object*>(), READ_WRITE, bindPath) {
    m_pointer->setContext(this);
    m_pointer->getUpdateEvent().addCallback(&m_listener);
}

PointerParameter::PointerParameter(const Name& name, Object* object) : PointerParameter(name) {
    bind(object);
}

PointerParameter::~PointerParameter() {
    // The inner value may outlive the parameter, so it must keep neither the callback nor the
    // context.
    m_pointer->getUpdateEvent().removeCallback(&m_listener);
    m_pointer->setContext(nullptr);
}

void PointerParameter::_bind(Object* object) {
    setBinding(object);
    const auto* other = dynamic_cast<PointerParameter*>(object);
    // Another pointer parameter is represented by its inner value. If the source turns out to be
    // m_pointer itself, aiming at get() keeps the present target instead of making the pointer aim
    // at itself.
    AbstractValue* source = other ? other->m_pointer.get() : dynamic_cast<AbstractValue*>(object);

    // A value that holds something other than an address is an object like any other.
    if (source && source != m_pointer && m_pointer->isTypeCompatible(source))
        m_pointer->bind(source);
    else
        m_pointer->aimAt(source == m_pointer ? get() : object);
}

void PointerParameter::stopHoldingOwners() {
    // Setting the same binding again makes setBinding() notice that the object has become an
    // ancestor and drop the counted reference.
    if (hasParent(getBinding()))
        setBinding(getBinding());
    m_pointer->stopHoldingOwners();
}

Object* PointerParameter::getResourceImpl(const Path& path, Model* model) {
    const bool isInner = path.root() == "pointer" || path.root() == "value";
    return isInner ? m_pointer.get() : Parameter::getResourceImpl(path, model);
}

PointerParameter* PointerParameter::load(TiXmlElement* element, Device* /*device*/) {
    ref_ptr<PointerParameter> parameter =
        new PointerParameter(requireAttribute(element, "name", "Parameter does not have a name"));
    parameter->configure(element);
    return parameter.release();
}

void PointerParameter::configure(TiXmlElement* element) {
    if (const char* path = element->Attribute("bind"))
        bind(Path(path));
    readRequired(element);
}

} // namespace vyr
