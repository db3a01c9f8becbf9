#include <vyr/Immortal.h>
#include <vyr/Logger.h>
#include <vyr/object/Model.h>
#include <vyr/object/XmlError.h>
#include <vyr/task/Task.h>
#include <vyr/task/TaskManager.h>
#include <vyr/task/TaskTrigger.h>
#include <vyr/task/UnresolvedTask.h>

#include "vyr/object/Descriptions.h"
#include "vyr/object/KeepAlive.h"

#include <array>
#include <string_view>

namespace vyr {

namespace {

class TaskType : public Model::Type {
public:
    TaskType() : Type("Task", "vyrTask") {}

    Model* load(TiXmlElement* element, const Path& /*scope*/) override {
        return loadImplementationModel(element, "Must specify a name for the task!", Task::ClassModel());
    }
};

Immortal<TaskType> s_taskType;

template <typename Add>
void forEachPath(const VyrString& paths, Add add) {
    std::size_t start = 0;
    for (std::size_t end = 0; end != VyrString::npos; start = end + 1) {
        end = paths.find(';', start);
        add(Path(VyrString(paths.substr(start, end - start)).strip()));
    }
}

void attachTrigger(Object* object, Task* task) {
    if (auto* trigger = dynamic_cast<TaskTrigger*>(object))
        trigger->attachTask(task);
}

void detachTrigger(Object* object, Task* task) {
    if (auto* trigger = dynamic_cast<TaskTrigger*>(object))
        trigger->detachTask(task);
}

bool isSubtaskTag(std::string_view tag) {
    return tag == "Task" || tag == "KernelGroup" || tag == "Loop" || tag == "Procedure";
}

} // namespace

void Task::addTriggerPath(const Path& path) {
    addPathBinding(path, PathBinding::TRIGGER);
}

void Task::addResolvePath(const Path& path) {
    addPathBinding(path, PathBinding::RESOLVE);
}

void Task::addDependency(const Path& path) {
    addPathBinding(path, PathBinding::DEPENDENCY);
}

void Task::addTriggerPaths(const VyrString& paths) {
    forEachPath(paths, [this](const Path& path) { addTriggerPath(path); });
}

void Task::addResolvePaths(const VyrString& paths) {
    forEachPath(paths, [this](const Path& path) { addResolvePath(path); });
}

void Task::addDependencies(const VyrString& paths) {
    forEachPath(paths, [this](const Path& path) { addDependency(path); });
}

void Task::addPathBinding(const Path& path, PathBinding::Kind kind) {
    m_pathBindings.push_back(PathBinding{path, kind, nullptr, nullptr});
    rebind();
}

void Task::rebind() {
    if (!getEnableRebind())
        return;
    const auto alive = keepAlive(this);
    for (std::size_t i = 0; i < m_pathBindings.size(); ++i)
        resolve(m_pathBindings[i]);
    Component::rebind();
}

void Task::resolve(PathBinding& binding) {
    if (binding.kind == PathBinding::TRIGGER) {
        Object* found = getAutoScopedResource(binding.path);
        if (found == binding.get())
            return;
        if (Object* previous = binding.get())
            detachTrigger(previous, this);
        hold(binding, found);
        if (found)
            attachTrigger(found, this);
        return;
    }

    auto* found = dynamic_cast<Task*>(getAutoScopedResource(binding.path, Task::ClassModel()));
    auto* previous = dynamic_cast<Task*>(binding.get());
    if (found == previous)
        return;
    const auto ends = [&](Task* other) {
        return binding.kind == PathBinding::RESOLVE ? std::pair(this, other) : std::pair(other, this);
    };
    const auto isLinked = [](Task* parent, Task* child) {
        return std::find(parent->m_children.begin(), parent->m_children.end(), child) != parent->m_children.end();
    };
    if (previous && std::apply(isLinked, ends(previous)))
        std::apply(removeConnection, ends(previous));

    // The link may have come along already, with a task that this one has replaced. One that closes a circle would
    // leave each task of it waiting for the others for ever.
    if (found && !std::apply(isLinked, ends(found))) {
        const auto [parent, child] = ends(found);
        if (parent == child || parent->hasDependency(child)) {
            hold(binding, nullptr);
            VYR_ERROR() << getPath() << ": Linking to " << found->getPath() << " would close a cycle";
            return;
        }
        addConnection(parent, child);
    }
    hold(binding, found);
}

// An owner is watched rather than held, as it would never die otherwise. So is a trigger, which may hold the task.
void Task::hold(PathBinding& binding, Object* object) {
    const bool isOwner = object && (binding.kind == PathBinding::TRIGGER || hasParent(object));
    binding.enclosing.reset(isOwner ? object : nullptr);
    binding.held = isOwner ? nullptr : object;
}

void Task::stopHoldingOwners() {
    for (PathBinding& binding : m_pathBindings) {
        if (binding.held && hasParent(binding.held))
            binding.enclosing.reset(binding.held.release());
    }
    Component::stopHoldingOwners();
}

void Task::releaseTargets() {
    detachFromTriggers();
    for (PathBinding& binding : m_pathBindings)
        hold(binding, nullptr);
    Component::releaseTargets();
}

void Task::detachFromTriggers() {
    for (PathBinding& binding : m_pathBindings) {
        if (binding.kind == PathBinding::TRIGGER && binding.get())
            detachTrigger(binding.get(), this);
    }
}

// Triggers go over to the other task, which the objects start from now on.
void Task::movePathBindingsTo(Task* other) {
    for (PathBinding& binding : m_pathBindings) {
        if (binding.kind == PathBinding::TRIGGER && binding.get()) {
            detachTrigger(binding.get(), this);
            attachTrigger(binding.get(), other);
        }
        other->m_pathBindings.push_back(binding);
        other->hold(other->m_pathBindings.back(), binding.get());
    }
    m_pathBindings.clear();
}

void Task::configure(TiXmlElement* element) {
    if (const char* name = element->Attribute("name"))
        setName(name);
    if (const char* enable = element->Attribute("enable"))
        m_enabled.setExpression(enable);
    if (const std::string* dispatch = element->Attribute(std::string("dispatch")); dispatch && *dispatch == "parallel")
        setParallelDispatch(true);
    readLinkPaths(element);
    readChildren(element);
}

void Task::readLinkPaths(TiXmlElement* element) {
    if (const char* paths = element->Attribute("trigger"))
        addTriggerPaths(paths);
    if (const char* paths = element->Attribute("resolve"))
        addResolvePaths(paths);
    if (element->Attribute("wait"))
        VYR_XML_ERROR(element, "Old syntax, use depends instead");
    if (const char* paths = element->Attribute("depends"))
        addDependencies(paths);
}

void Task::readChildren(TiXmlElement* element) {
    for (TiXmlElement* child : ChildElements(element)) {
        const std::string_view tag = child->Value();
        if (tag == "Argument")
            VYR_XML_ERROR(child, "Argument is old syntax...");
        if (!tag.starts_with("Parameter.") || tag == "Parameter.HashTable")
            continue;
        if (const char* instance = child->Attribute("instance")) {
            Object* value = getResource(Path(instance), AbstractValue::ClassModel());
            if (!value)
                VYR_XML_ERROR(element, "No parameter with name '%s'", instance);
            value->configure(child);
            continue;
        }
        const char* type = child->Attribute("type");
        if (type && std::string_view(type).find("::") != std::string_view::npos)
            continue;

        // A plug-in may register a loader for such a tag that builds something else, which is left out.
        const ref_ptr<Object> object = Object::load(child, getDevice());
        if (auto* parameter = dynamic_cast<Parameter*>(object.get()))
            addParameter(parameter);
    }

    for (const char* tag : {"Value", "Pointer", "Buffer", "Storage", "HashTable"}) {
        for (TiXmlElement* child : ChildElements(element, tag))
            addObject(Object::load(child, getDevice()));
    }

    for (TiXmlElement* child : ChildElements(element)) {
        if (!isSubtaskTag(child->Value()))
            continue;
        if (const char* instance = child->Attribute("instance")) {
            Object* subtask = getResource(Path(instance), Task::ClassModel());
            if (!subtask)
                VYR_XML_ERROR(element, "No subtask with name '%s'", instance);
            subtask->configure(child);
            continue;
        }
        const ref_ptr<Object> object = Object::load(child, getDevice());
        addSubtask(dynamic_cast<Task*>(object.get()));
    }

    for (TiXmlElement* child : ChildElements(element, "dependency")) {
        const char* parentName = child->Attribute("parent");
        Task* parent = parentName ? getSubtask(parentName) : nullptr;
        if (!parent)
            VYR_XML_ERROR(element, "Could not find dependency parent node '%s'", parentName ? parentName : "");
        const char* childName = child->Attribute("child");
        Task* dependent = childName ? getSubtask(childName) : nullptr;
        if (!dependent)
            VYR_XML_ERROR(element, "Could not find dependency child node '%s'", childName ? childName : "");
        if (parent == dependent || parent->hasDependency(dependent)) {
            VYR_ERROR() << getPath() << ": Making " << childName << " depend on " << parentName
                        << " would close a cycle";
            continue;
        }
        addConnection(parent, dependent);
    }
}

bool Task::matchParameters(const DeclaredParameters& declared) const {
    if (declared.empty())
        return true;
    std::size_t numMatches = 0;
    for (const Parameter* parameter : m_parameters) {
        const auto entry = declared.find(parameter->getName());
        if (entry == declared.end()) {
            if (!parameter->isValid() && parameter->isRequired() && !parameter->getBinding() &&
                parameter->getBindPath().empty())
                return false;
            continue;
        }
        const UnresolvedParameter& wanted = *entry->value;
        if (wanted.getType() != parameter->getType() || wanted.getMetaType() != parameter->getMetaType())
            return false;
        ++numMatches;
    }
    return numMatches == declared.size();
}

Task* Task::load(TiXmlElement* element, Device* device) {
    return UnresolvedTask::load(element, device);
}

Task* Task::load(const VyrString& path, Device* device, const VyrString& implementation) {
    Task* task = TaskManager::instance()->create(path, device, implementation);
    if (!task)
        VYR_DEBUG() << "Unable to load task '" << path << "' for implementation '" << implementation << "'";
    return task;
}

Task* Task::load(const VyrString& path, const VyrString& implementation, Device* device) {
    return load(path, device, implementation);
}

} // namespace vyr
