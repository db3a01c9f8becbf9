/*
 * Implements the inner nodes of the object tree. The children are kept twice, in m_children in the
 * order they were added and in m_index by name, and adding or removing has to update both. Several
 * components can list the same object, but its context names a single one, so cleanup touches only
 * children whose context is this component. Rebinding calls into children that may change the tree
 * meanwhile, which is why those paths keep objects alive and can start over.
 */
#include <vyr/object/Component.h>

#include <vyr/Immortal.h>
#include <vyr/device/Device.h>
#include <vyr/object/ComponentVisitor.h>
#include <vyr/object/Model.h>

#include "vyr/ScopedAssignment.h"
#include "vyr/object/KeepAlive.h"

#include <algorithm>
#include <iostream>

namespace vyr {

namespace {

void printModel(std::ostream& stream, const VyrString& path) {
    stream << " (" << path.replace("@", "") << ')';
}

} // namespace

Component::Component(const Name& name, Model* model, Device* device) : Object(name, model), m_device(device) {}

Component::Component(const Component& other)
    : Object(other), m_device(other.m_device), m_children(other.m_children), m_index(other.m_index) {}

Component& Component::operator=(const Component& other) {
    if (this == &other)
        return *this;
    // The other component may be held only by something below this one, which is about to let go
    // of its children.
    const auto otherAlive = keepAlive(&other);
    // Taken before the old children go, so that children listed in both components survive the
    // removal.
    ObjectList children = other.m_children;
    removeAllObjects();
    Object::operator=(other);
    m_device = other.m_device;
    m_children = std::move(children);
    m_index = other.m_index;
    return *this;
}

Component::~Component() {
    // Children that outlive this component must not keep a context pointing to it.
    removeAllObjects();
}

void Component::setDevice(Device* device) {
    m_device = device;
}

void Component::addObject(Object* object, bool setContext) {
    if (!object)
        return;
    // Children of the same name share one entry, in the order they were added, and findChild()
    // counts along it.
    auto entry = m_index.find(object->getName());
    if (entry == m_index.end())
        entry = m_index.insert(object->getName(), {});
    entry->value.push_back(object);

    const ref_ptr<Object> child = object;
    m_children.push_back(child);
    if (setContext)
        child->setContext(this);
    if (getEnableRebind()) {
        // Rebinding may drop the last outside reference to this component while it is still
        // running.
        const auto alive = keepAlive(this);
        child->rebind();
        rebind();
    }
}

void Component::removeObject(Object* object) {
    if (!object)
        return;
    // Erasing the child may release the last reference to it, and it is still used below.
    const auto alive = keepAlive(this);
    const auto objectAlive = keepAlive(object);
    // Only the first occurrence goes, so an object that was added twice stays listed once.
    if (const auto child = std::find(m_children.begin(), m_children.end(), object); child != m_children.end()) {
        unindex(object);
        m_children.erase(child);
    }
    if (object->getContext() == this)
        object->setContext(nullptr);
    if (getEnableRebind()) {
        rebind();
        object->rebind();
    }
}

void Component::removeObject(const Name& name, std::size_t index) {
    removeObject(getObject(name, index));
}

// The object must be in the index, since the entry found is used unchecked. removeObject() makes
// sure by finding it in m_children first.
void Component::unindex(const Object* object) {
    const auto lists = [object](const auto& entry) {
        return std::find(entry.value.begin(), entry.value.end(), object) != entry.value.end();
    };
    auto entry = m_index.find(object->getName());

    // It may have been renamed since it was added.
    if (entry == m_index.end() || !lists(*entry))
        entry = std::find_if(m_index.begin(), m_index.end(), lists);

    Namesakes& namesakes = entry->value;
    namesakes.erase(std::find(namesakes.begin(), namesakes.end(), object));
    // An empty entry would still be offered by autoComplete().
    if (namesakes.empty())
        m_index.erase(entry);
}

// The children leave the list before they die, since their destructors may look at it.
void Component::removeAllObjects() {
    const ObjectList children = std::move(m_children);
    m_index.clear(Container::ADAPTIVE_SHRINK);
    for (Object* child : children) {
        if (child->getContext() == this)
            child->setContext(nullptr);
    }
}

void Component::stopHoldingOwners() {
    for (Object* child : m_children) {
        if (child->getContext() == this)
            child->stopHoldingOwners();
    }
}

void Component::releaseTargets() {
    // Loops over a copy, so that a child may change the list while it releases its targets.
    for (Object* child : ObjectList(m_children)) {
        if (child->getContext() == this)
            child->releaseTargets();
    }
}

const Component::Namesakes& Component::childrenNamed(const Name& name) const {
    // One shared empty list lets a missing name return a reference without adding an entry.
    static Immortal<Namesakes> s_none;
    const auto entry = m_index.find(name);
    return entry != m_index.end() ? entry->value : *s_none;
}

Object* Component::findChild(const Name& name, const Model* model, std::size_t index) const {
    for (Object* child : childrenNamed(name)) {
        // The index counts only children that fit. If the first and third of three namesakes fit,
        // index 1 gives the third.
        if (child->fits(model) && index-- == 0)
            return child;
    }
    return nullptr;
}

Object* Component::getResourceImpl(const Path& path, Model* model) {
    if (path.empty())
        return Object::getResourceImpl(path, model);

    // With more path to follow, every namesake is searched. At the last name the search starts at
    // the first child that fits, but later ones are then asked even if they do not fit themselves.
    bool hasStarted = path.hasTail();
    for (Object* child : childrenNamed(path.root())) {
        hasStarted = hasStarted || child->fits(model);
        if (Object* found = hasStarted ? child->getResourceImpl(path.tail(), model) : nullptr)
            return found;
    }
    return nullptr;
}

// Appends to the result without clearing it, each parent before its descendants. Components that
// do not match are still searched when recursive.
void Component::getObjects(VectorPOD<Object*>& result, const Model* model, bool recursive) const {
    for (Object* child : m_children) {
        if (child->getModel() && child->getModel()->isCompatible(model))
            result.push_back(child);
        if (const auto* component = recursive ? dynamic_cast<const Component*>(child) : nullptr)
            component->getObjects(result, model, true);
    }
}

void Component::traverse(ComponentVisitor* visitor) {
    // Loops over a copy, since a visitor may add or remove children.
    for (Object* child : ObjectList(m_children)) {
        if (auto* component = dynamic_cast<Component*>(child))
            visitor->visit(component);
        else
            visitor->visit(child);
    }
}

void Component::rebind() {
    if (!getEnableRebind())
        return;
    // A call made during a pass only leaves this request and returns. The running pass then stops
    // after the current child and starts again at the first, so children added or moved meanwhile
    // are not missed.
    m_mustRebindAgain = true;
    if (m_isRebinding)
        return;

    const auto alive = keepAlive(this);
    // Declared after the keep-alive, so the flag is reset before this component can be destroyed.
    const ScopedAssignment pass(m_isRebinding, true);
    while (std::exchange(m_mustRebindAgain, false)) {
        for (std::size_t i = 0; i < m_children.size() && !m_mustRebindAgain; ++i) {
            // Holds the child in case its own rebind removes it from the list.
            const ref_ptr<Object> child = m_children[i];
            child->rebind();
        }
    }
}

VyrString Component::autoComplete(const VyrString& prefix, Vector<VyrString>& matches) const {
    matches.clear(Container::ADAPTIVE_SHRINK);
    for (const auto& [name, namesakes] : m_index) {
        if (name.str().starts_with(prefix))
            matches.push_back(name.str());
    }
    // Without a match the caller gets back what was typed.
    if (matches.empty())
        return prefix;

    // What the first and the last have in common, all have.
    std::sort(matches.begin(), matches.end());
    const VyrString& first = matches.front();
    const VyrString& last = matches.back();
    // For "camel" and "camera" this returns "came".
    return {first.begin(), std::mismatch(first.begin(), first.end(), last.begin(), last.end()).first};
}

void Component::snapshot(TiXmlNode* parent, const VyrString& folder) const {
    TiXmlElement* element = appendElement(parent, "Component");
    element->SetAttribute("instance", getName().c_str());
    // Children append themselves to this component's element, so the XML nests as the tree does.
    for (const Object* child : m_children)
        child->snapshot(element, folder);
}

void Component::printSubtree() const {
    printSubtree(std::cout);
}

void Component::printSubtree(std::ostream& stream, int depth) const {
    // A negative depth would turn into a huge length when converted to an unsigned type.
    const auto indent = static_cast<std::size_t>(std::max(depth, 0));
    stream << '|' << std::string(indent, '-') << fullName();
    if (getModel())
        printModel(stream, getModel()->fullPath());
    describe(stream);
    stream << '\n';

    // Plain children come first, one line each; the components follow in a second loop, so that
    // their subtrees do not split this list.
    for (const Object* child : m_children) {
        if (dynamic_cast<const Component*>(child))
            continue;
        stream << std::string(indent + 2, ' ') << child->getName();
        if (child->getModel())
            printModel(stream, child->getModelPath());
        stream << ": ";
        child->describe(stream);
        stream << '\n';
    }

    for (const Object* child : m_children) {
        if (const auto* component = dynamic_cast<const Component*>(child))
            component->printSubtree(stream, depth + 1);
    }
}

} // namespace vyr
