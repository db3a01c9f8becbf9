/*
 * Implements a value whose element is an object's address, and which passes lookups and model
 * checks on to that object. The target is either counted in m_held or, when it is an owner of the
 * pointer, only watched, since counting an owner would make a cycle that keeps both alive.
 * elementChanged chooses between the two for a new target, and stopHoldingOwners moves a held
 * target over once it has become an owner.
 */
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

bool AbstractPointer::bind(Object* object) {
    // A value is bound to as a source, so its content is what the pointer follows, while any other
    // object becomes the target itself.
    if (auto* value = dynamic_cast<AbstractValue*>(object))
        bind(value);
    else
        aimAt(object);
    return true;
}

void AbstractPointer::elementChanged() {
    Object* target = getOwnTarget();
    const bool isOwner = hasParent(target);
    watch(isOwner ? target : nullptr);
    m_held = isOwner ? nullptr : target;
}

// An owner that only this pointer had counted is still its maker's, and is not deleted.
void AbstractPointer::stopHoldingOwners() {
    if (m_held && hasParent(m_held))
        watch(m_held.release());
}

void AbstractPointer::forceDeallocationCallback() {
    if (!m_held)
        return;
    // The added reference stays behind when the pointer lets go, so the target is not deleted here
    // and is only watched from now on.
    m_held->reference();
    watch(m_held.release());
}

Object* AbstractPointer::getResourceImpl(const Path& path, Model* model) {
    return continueLookupIn(get(), path, model);
}

// A plain pointer also passes for its target's model; one with a model of its own answers for
// itself alone.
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
