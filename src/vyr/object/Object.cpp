/*
 * Gives objects a name, a parent context and a model, and resolves dotted paths to objects in the
 * resulting tree. getAutoScopedResource() climbs the context chain and asks one scope after
 * another through getResourceImpl(), which in this base class answers only for an empty path.
 * continueLookupIn() lets an override pass a search on to another object under a shared limit.
 * getPath() builds its text from the same context chain.
 */
#include <vyr/object/Object.h>

#include <vyr/Immortal.h>
#include <vyr/Logger.h>
#include <vyr/ThreadState.h>
#include <vyr/object/Model.h>

#include "vyr/ScopedAssignment.h"

#include <algorithm>

namespace vyr {

Object::Object(const Name& name, Model* model) : m_name(name) {
    setModel(model);
}

Object::Object(const Object& other) : Referenced(other), m_name(other.m_name), m_context(other.m_context) {
    setModel(other.m_model);
}

Object& Object::operator=(const Object& other) {
    m_name = other.m_name;
    m_context = other.m_context;
    setModel(other.m_model);
    return *this;
}

Object::~Object() = default;

void Object::setModel(Model* model) {
    m_model = model;
    // An object that is its own model takes no counted reference to itself, since that count would
    // keep it from ever being released.
    m_modelReference = model != this ? model : nullptr;
}

void Object::setContext(Object* context) {
    m_context = context;
    if (context)
        stopHoldingOwners();
}

Name Object::getImplementationName() const {
    return m_model ? m_model->getImplementationName() : Name();
}

Object* Object::getRootContext() const {
    Object* top = m_context;
    while (top && top->m_context)
        top = top->m_context;
    return top;
}

bool Object::hasParent(const Object* other) const {
    for (const Object* context = m_context; context; context = context->m_context) {
        if (context == other)
            return true;
    }
    return false;
}

bool Object::isUnique() const {
    const auto* parent = dynamic_cast<const Component*>(m_context);
    if (!parent)
        return true;
    const Component::Namesakes& namesakes = parent->childrenNamed(m_name);
    // Only later namesakes count: the distance to the end is 1 for the last one and 0 for an
    // object that is not listed. With children a1 and a2 of the same name, a1 yields 2 and is not
    // unique, while a2 yields 1 and is.
    return namesakes.end() - std::find(namesakes.begin(), namesakes.end(), this) <= 1;
}

VyrString Object::getPath() const {
    std::string path;
    for (const Object* object = this;; object = object->m_context) {
        path.insert(0, object->m_name.empty() ? "(anonymous)" : object->m_name.c_str());
        // The context named Root is left out of the path, so a child b of a below Root gives
        // "@a.b".
        if (!object->m_context || object->m_context->m_name == "Root")
            return '@' + path;
        path.insert(0, 1, '.');
    }
}

VyrString Object::fullName() const {
    return withImplementation(m_name, getImplementationName());
}

VyrString Object::fullPath() const {
    return withImplementation(getPath(), getImplementationName());
}

VyrString Object::withImplementation(const VyrString& text, const Name& implementationName) {
    return implementationName.empty() ? text : VyrString(text + ':' + implementationName.c_str());
}

VyrString Object::getModelPath() const {
    return m_model ? m_model->getPath() : VyrString();
}

bool Object::fits(const Model* model) const {
    return !model || (m_model && m_model->isCompatible(model));
}

Object* Object::getResourceImpl(const Path& path, Model* model) {
    return path.empty() && Object::fits(model) ? this : nullptr;
}

Object* Object::continueLookupIn(Object* target, const Path& path, Model* model) {
    constexpr int MAX_NUM_DETOURS = 256;
    static constinit thread_local int s_depth = 0;
    static constinit thread_local int s_numDetours = 0;

    // An outermost call starts the count at 1 and nested calls add to it. The count is not lowered
    // when a call returns, so it limits the detours of a whole branching lookup and not just its
    // depth; the 257th yields null.
    s_numDetours = s_depth == 0 ? 1 : s_numDetours + 1;
    if (!target || s_numDetours > MAX_NUM_DETOURS)
        return nullptr;
    const ScopedAssignment deeper(s_depth, s_depth + 1);
    return target->getResourceImpl(path, model);
}

const Object* Object::getResource(const Path& path, Model* model) const {
    return const_cast<Object*>(this)->getResource(path, model);
}

Object* Object::getAutoScopedResource(const Path& path, Model* model) {
    if (path.empty())
        return nullptr;
    for (Object* scope = m_context; scope; scope = scope->m_context) {
        // Finding the asking object itself does not end the search, so a parameter bound to its
        // own name can reach an object of that name further out.
        if (Object* found = scope->getResourceImpl(path, model); found && found != this)
            return found;

        // Nothing encloses the top of the tree, so it answers to its own name.
        if (!scope->m_context && !path.hasTail() && path.root() == scope->m_name)
            return scope;
    }
    return nullptr;
}

const Object* Object::getAutoScopedResource(const Path& path, Model* model) const {
    return const_cast<Object*>(this)->getAutoScopedResource(path, model);
}

const HashSet<Object*>& Object::getActiveObjects() {
    static Immortal<HashSet<Object*>> s_none;
    return *s_none;
}

void Object::setEnableRebind(bool enable) {
    ThreadState::current().isRebindEnabled = enable;
}

bool Object::getEnableRebind() {
    return ThreadState::current().isRebindEnabled;
}

void printNode(const char* path) {
    if (const Object* node = root() ? root()->getResource(path) : nullptr)
        node->printSubtree();
    else
        VYR_WARNING() << "There is no object at '" << Path(path) << "'";
}

} // namespace vyr
