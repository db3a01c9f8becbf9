#include <vyr/value/Pointer.h>

#include <vyr/Initializer.h>
#include <vyr/object/Model.h>
#include <vyr/object/XmlLoaderRegistrator.h>

#include "vyr/object/Descriptions.h"

#include <ostream>

namespace vyr {

namespace {

const InitializerRegistrator s_model(&AbstractPointer::ClassModel);
const XmlLoaderRegistrator s_loader("Pointer", &AbstractPointer::load);

} // namespace

Model* AbstractPointer::ClassModel() {
    static Model* const s_classModel = createBuiltinModel("Pointer", AbstractValue::ClassModel());
    return s_classModel;
}

AbstractPointer::AbstractPointer(const Name& name, const VyrString& expression)
    : AbstractValue(name, vyrData::getType<Object*>(), expression) {
    setModel(ClassModel());
}

AbstractPointer::AbstractPointer(const Name& name, Object* object, const VyrString& expression)
    : AbstractPointer(name, expression) {
    aimAt(object);
}

AbstractPointer::~AbstractPointer() {
    letGo();
}

bool AbstractPointer::bind(Object* object) {
    if (auto* value = dynamic_cast<AbstractValue*>(object))
        bind(value);
    else
        aimAt(object);
    return true;
}

// The previous object goes last, as it may be what keeps the new one alive.
void AbstractPointer::aimAt(Object* object) {
    const ref_ptr<Object> previous = letGo();
    m_held = object;
    if (hasParent(object))
        observeInsteadOfHolding();
    set(&object);
}

void AbstractPointer::setContext(Object* context) {
    AbstractValue::setContext(context);
    if (hasParent(m_held))
        observeInsteadOfHolding();
}

void AbstractPointer::forceDeallocationCallback() {
    if (!m_held)
        return;
    m_held->reference();
    observeInsteadOfHolding();
}

void AbstractPointer::observeInsteadOfHolding() {
    m_observed = m_held.release();
    m_observed->addObserver(this);
}

ref_ptr<Object> AbstractPointer::letGo() {
    if (m_observed)
        std::exchange(m_observed, nullptr)->removeObserver(this);
    return std::move(m_held);
}

void AbstractPointer::elementChanged() {
    if (getBinding() || get() != (m_held ? m_held.get() : m_observed))
        letGo();
}

void AbstractPointer::objectDeleted(void* /*object*/) {
    m_observed = nullptr;
    *static_cast<Object**>(ptr()) = nullptr;
}

Object* AbstractPointer::getResourceImpl(const Path& path, Model* model) {
    return get() ? get()->getResourceImpl(path, model) : nullptr;
}

bool AbstractPointer::fits(const Model* model) const {
    const Model* targetModel = get() ? get()->getModel() : nullptr;
    return AbstractValue::fits(model) ||
           (getModel() == ClassModel() && targetModel && targetModel->isCompatible(model));
}

void AbstractPointer::describe(std::ostream& stream) const {
    stream << " -> " << (get() ? get()->getPath() : "<NULL>") << ' ';
    AbstractValue::describe(stream);
}

AbstractPointer* AbstractPointer::load(TiXmlElement* element, Device* /*device*/) {
    ref_ptr<AbstractPointer> pointer =
        new AbstractPointer(requireAttribute(element, "name", "Pointer does not have a name!"));
    pointer->configure(element);
    return pointer.release();
}

void AbstractPointer::configure(TiXmlElement* element) {
    if (const char* path = element->Attribute("bind"))
        bind(Path(path));
}

} // namespace vyr
