/*
 * Binds a parameter to an object, given directly or as a path that rebind() resolves in the scopes
 * around the parameter. bind() checks the object, triggers the unbind event, lets the subclass
 * attach the object in _bind() and triggers the bind event; subclasses record the result through
 * setBinding(). Lookups that the parameter does not answer itself continue in the bound object.
 */
#include <vyr/parameter/Parameter.h>

#include <vyr/Immortal.h>
#include <vyr/Initializer.h>
#include <vyr/Logger.h>
#include <vyr/object/Model.h>
#include <vyr/object/XmlError.h>
#include <vyr/value/AbstractValue.h>

#include "vyr/object/KeepAlive.h"

#include <array>
#include <exception>
#include <string>

namespace vyr {

namespace {

const InitializerRegistrator s_model(&Parameter::ClassModel);

bool leadsBackTo(const Parameter* parameter, const Object* object) {
    // The walk ends because bind() refuses to close a cycle. With A bound to B, binding B to A
    // starts at A, moves on to B and returns true.
    for (auto* link = dynamic_cast<const Parameter*>(object); link;
         link = dynamic_cast<Parameter*>(link->getBinding())) {
        if (link == parameter)
            return true;
    }
    return false;
}

} // namespace

Model* Parameter::ClassModel() {
    static Model* const s_classModel = createBuiltinModel("Parameter", Object::ClassModel());
    return s_classModel;
}

Parameter::Parameter(Model* model, MetaType metaType, const Name& name, const vyrData::AbstractFormat* format,
                     unsigned char accessMode, const Path& bindPath)
    : Object(name, model), m_format(format), m_bindPath(bindPath), m_accessMode(accessMode), m_metaType(metaType) {
    if (name[0] != '@')
        return;
    // A name such as "@a.b" is really a path: it replaces bindPath, and the parameter gets a
    // generated name.
    m_bindPath = name.c_str();
    setName(AbstractValue::generateName(name));
}

Parameter::~Parameter() {
    try {
        if (getBinding())
            m_unbindEvent.trigger(this);
    } catch (const std::exception& failure) {
        Logger::instance()->getNotify()->errorWithoutThrow(std::string(failure.what()) + '\n');
    }
}

const VyrString& Parameter::getMetaTypeName() const {
    using Names = std::array<VyrString, 5>;
    static Immortal<Names> s_names(Names{"SCALAR", "Array", "POINTER", "UNRESOLVED", "UNKNOWN"});
    // A value beyond the table is clamped to the last index, so 7 gives "UNKNOWN".
    return (*s_names)[std::min<std::size_t>(m_metaType, s_names->size() - 1)];
}

void Parameter::setTask(Task* task, std::size_t index) {
    m_task = task;
    m_index = index;
}

void Parameter::bind(const Path& path) {
    // The path is stored even while rebinding is off, so a later rebind() can resolve it.
    m_bindPath = path;
    if (getEnableRebind())
        rebind();
}

void Parameter::bind(Object* object) {
    if (object == getBinding())
        return;
    if (leadsBackTo(this, object)) {
        VYR_ERROR() << getPath() << ": Binding to " << object->getPath() << " would close a cycle";
        return;
    }
    if (!checkBinding(object))
        return;

    // A listener may release either, as when the parameter's task is replaced for having become complete.
    const auto alive = keepAlive(this);
    const auto objectAlive = object ? keepAlive(object) : nullptr;
    if (getBinding())
        m_unbindEvent.trigger(this);
    _bind(object);
    // _bind() may have turned the object down, so the event depends on the binding that resulted.
    if (getBinding())
        m_bindEvent.trigger(this);
}

void Parameter::unbind() {
    // Without clearing the path, the next rebind() could bind the same object again.
    m_bindPath = Path();
    bind(static_cast<Object*>(nullptr));
}

void Parameter::setBinding(Object* object) {
    ref_ptr<Object> previous = std::move(m_binding);
    // A parameter must not hold a counted reference to an object that encloses it, since owner and
    // parameter would then keep each other alive.
    const bool isEnclosing = hasParent(object);
    m_enclosingBinding.reset(isEnclosing ? object : nullptr);
    m_binding = isEnclosing ? nullptr : object;

    // An owner that only this parameter had counted is still its maker's.
    if (previous == object)
        (void)previous.release();
}

void Parameter::rebind() {
    if (!getEnableRebind())
        return;
    const auto alive = keepAlive(this);
    // A path that does not resolve leaves the present binding as it is.
    if (Object* object = getAutoScopedResource(m_bindPath))
        bind(object);
    if (const ref_ptr<Object> inner = m_binding; inner && inner->getContext() == this)
        inner->rebind();
}

Object* Parameter::getResourceImpl(const Path& path, Model* model) {
    if (path.empty())
        return this;
    // The binding gets the whole path, and continueLookupIn() limits how far a chain of such steps
    // can go.
    return path.root() == "binding" ? getBinding() : continueLookupIn(getBinding(), path, model);
}

void Parameter::describe(std::ostream& stream) const {
    if (m_format)
        stream << "type=" << m_format->fullName();
    if (getBinding())
        stream << ", binding=" << getBinding()->getPath();
    if (!m_bindPath.empty())
        stream << ", bindPath=" << m_bindPath;
}

void Parameter::readRequired(TiXmlElement* element) {
    const char* attribute = element->Attribute("required");
    if (!attribute)
        return;
    const std::string_view text = attribute;
    if (text != "true" && text != "false")
        VYR_XML_ERROR(element, "Invalid required attribute value, must be true or false");
    setRequired(text == "true");
}

} // namespace vyr

unsigned char vyrData::parseAccessMode(const vyr::VyrString& text) {
    if (text == "READ")
        return vyr::Parameter::READ;
    if (text == "WRITE")
        return vyr::Parameter::WRITE;
    if (text == "READ_WRITE")
        return vyr::Parameter::READ_WRITE;
    // The match is exact, so "read" in lower case ends here too.
    throw std::runtime_error("Unknown mode '" + text + "'");
}
