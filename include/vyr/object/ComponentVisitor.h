#pragma once

#include <vyr/Callback.h>
#include <vyr/object/Component.h>

namespace vyr {

/// Walks a tree, depth first. Start it with Component::traverse().
class VYR_EXPORT ComponentVisitor {
public:
    virtual ~ComponentVisitor() = default;

    /// An override calls this one to go on into the component.
    virtual void visit(Component* component) { component->traverse(this); }

    /// For the children that are not components.
    virtual void visit(Object* /*object*/) {}
};

/// Calls back with every object, and with a component before its children.
class VYR_EXPORT CallbackComponentVisitor : public ComponentVisitor {
public:
    explicit CallbackComponentVisitor(Callback1<Object*> callback) : m_callback(std::move(callback)) {}

    void visit(Component* component) override {
        m_callback(component);
        ComponentVisitor::visit(component);
    }

    void visit(Object* object) override { m_callback(object); }

private:
    Callback1<Object*> m_callback;
};

} // namespace vyr
