/*
 * Provides a placeholder for a task whose implementation can be chosen only once its parameters
 * are known. load() and parse() build one and configure it, and each binding or update of a
 * declared parameter leads back to valueUpdateCallback(). When the required parameters are valid,
 * a plugin is tried first and a task file second, the instance takes over name, parameters and
 * switch, and a callback is told. Resolved placeholders stay in a list guarded by the
 * TaskManager's mutex until that is released. One that is still in the graph when it runs reports
 * its parameters and aborts.
 */
#include <vyr/task/UnresolvedTask.h>

#include <vyr/Immortal.h>
#include <vyr/Initializer.h>
#include <vyr/Logger.h>
#include <vyr/device/CpuDevice.h>
#include <vyr/object/Model.h>
#include <vyr/object/XmlError.h>
#include <vyr/object/XmlLoaderRegistrator.h>
#include <vyr/task/ProxyTask.h>
#include <vyr/task/TaskManager.h>
#include <vyrGL/Context.h>
#include <vyrGL/Device.h>

#include "vyr/object/Descriptions.h"
#include "vyr/object/KeepAlive.h"

#include <iostream>
#include <mutex>
#include <string_view>

namespace vyr {

namespace {

const InitializerRegistrator s_model(&UnresolvedTask::ClassModel);
const XmlLoaderRegistrator s_loader("Task", &UnresolvedTask::load);

/// The head of the placeholders that have been resolved, each of which holds the next. They are still running their
/// own callbacks when they leave the graph, and so live on until the next request to the TaskManager.
constinit Immortal<ref_ptr<UnresolvedTask>> s_retained;

// A case-sensitive search anywhere in the text: "PreRenderer" counts, "Prerender" does not.
bool isRendering(const VyrString& text) {
    return text.find("Render") != VyrString::npos;
}

/// Stands for a rendering task while nothing can be drawn.
class DummyTask : public Task {
public:
    explicit DummyTask(const VyrString& text) : Task("Dummy task: " + text, CpuDevice::instance()) {
        VYR_DEBUG() << "Creating dummy task for path " << text;
    }

protected:
    void run() override { VYR_WARNING() << "Starting dummy task " << fullPath(); }
};

// The names must match exactly; any other text ends in the XML error.
Device* deviceNamed(TiXmlElement* element, const char* name) {
    const std::string_view text = name;
    if (text == "CPU")
        return CpuDevice::instance();
    if (text == "OpenGL")
        return vyrGL::Device::instance();
    VYR_XML_ERROR(element, "Unknown device type %s", name);
}

const char* nameOf(const TiXmlElement* element) {
    return requireAttribute(element, "name", "Must specify a name for the task");
}

// Path "a.b" and name "n" give "UnresolvedTask(a.b, n)", and an empty name gives
// "UnresolvedTask(a.b)".
VyrString taskNameOf(const VyrString& path, const VyrString& name) {
    return "UnresolvedTask(" + path + (name.empty() ? VyrString() : ", " + name) + ")";
}

} // namespace

/// Lets go of the retained placeholders at exit.
class UnresolvedTaskCleanUp : public Singleton {
public:
    static constexpr int ORDER = 10010;

    UnresolvedTaskCleanUp() : Singleton(ORDER) {}

    void shutdown() override { UnresolvedTask::releaseRetained(); }
    [[nodiscard]] std::string getClassName() const override { return classNameOf(__PRETTY_FUNCTION__); }
};

namespace {

[[maybe_unused]] const Singleton* const s_cleanUp = new UnresolvedTaskCleanUp;

} // namespace

Model* UnresolvedTask::ClassModel() {
    static Model* const s_classModel = createBuiltinModel("UnresolvedTask", Task::ClassModel());
    return s_classModel;
}

// The task itself gets a descriptive name. The requested one is kept in m_name for the instance,
// which receives it in configureInstance().
UnresolvedTask::UnresolvedTask(const VyrString& name, Device* device, const VyrString& path, const VyrString& scope,
                               const InstantiatedCallback& instantiatedCallback)
    : Task(taskNameOf(path, name), device), m_scope(scope), m_path(path), m_name(name),
      m_instantiatedCallback(instantiatedCallback) {
    setModel(ClassModel());
}

// The parameters may outlive the placeholder, and must not go on calling into it.
UnresolvedTask::~UnresolvedTask() {
    for (auto& [name, parameter] : m_declaredParameters) {
        parameter->getBindEvent().removeCallback(&m_updateCallback);
        parameter->getUpdateEvent().removeCallback(&m_updateCallback);
    }
}

// Without a source the element describes a proxy or a plain task, which is complete at once. With
// a source it becomes a placeholder, which may resolve before this returns; the caller then gets
// the instance instead.
Task* UnresolvedTask::load(TiXmlElement* element, Device* device) {
    const char* source = element->Attribute("source");
    if (!source) {
        if (const char* proxy = element->Attribute("proxy")) {
            ref_ptr<Task> task = new ProxyTask(nameOf(element), Path(proxy));
            task->configure(element);
            return task.release();
        }
        // An Init element needs no name attribute, while other elements without one are refused by
        // nameOf().
        const VyrString name = std::string_view(element->Value()) == "Init" ? "Init" : nameOf(element);
        if (isRendering(name) && !vyrGL::hasContext())
            return new DummyTask(name);
        ref_ptr<Task> task = new Task(name, device);
        task->configure(element);
        return task.release();
    }

    if (element->Attribute("implementation"))
        VYR_XML_ERROR(element, "Old syntax, use path:implementation instead!");
    Path path;
    Name implementation;
    Model::parsePathString(source, path, implementation);
    if (isRendering(source)) {
        if (!vyrGL::hasContext())
            return new DummyTask(source);
        // Replaces the device passed in. A device attribute on the element still overrides this
        // one, in configure().
        device = vyrGL::Device::instance();
    }

    const char* name = element->Attribute("name");
    const VyrString scope = Model::getNamespace(element, vyrIO::Environment::PLUGIN);
    ref_ptr<UnresolvedTask> placeholder =
        new UnresolvedTask(name ? name : "", device, path.str(), scope, &UnresolvedTask::injectInstance);
    // Must be set before configure(), which may already look for the instance and needs the
    // implementation for that.
    placeholder->m_implementation = implementation.str();
    placeholder->configure(element);

    // Resolved at once, the placeholder lives on in the retained list only.
    if (Task* instance = placeholder->getInstance())
        return instance;
    return placeholder.release();
}

// "scale(a, b)" gives the path "scale"; without a parenthesis the whole text is the path. The
// scope is empty, so plugins are looked up by the plain path only.
Task* UnresolvedTask::parse(const VyrString& text, const InstantiatedCallback& callback) {
    const VyrString call = text.strip();
    const VyrString path = VyrString(call.substr(0, call.find('('))).strip();
    ref_ptr<UnresolvedTask> placeholder = new UnresolvedTask("", CpuDevice::instance(), path, "", callback);
    placeholder->configure(call);
    if (Task* instance = placeholder->getInstance())
        return instance;
    return placeholder.release();
}

// Collects everything the instance will need and only then calls valueUpdateCallback(), which may
// create it on the spot. Whatever is read after that call would come too late for the instance.
void UnresolvedTask::configure(TiXmlElement* element) {
    for (TiXmlElement* child : ChildElements(element)) {
        const std::string_view tag = child->Value();
        if (tag == "Argument")
            VYR_XML_ERROR(child, "Argument is old syntax...");
        if (!tag.starts_with("Parameter."))
            continue;
        // An instance attribute marks a parameter that has to be resolved and takes part in
        // choosing the implementation. The others are loaded as they are and handed to the
        // instance later.
        if (child->Attribute("instance")) {
            addProxyParameter(UnresolvedParameter::load(child, getDevice()));
            continue;
        }
        const ref_ptr<Object> object = Object::load(child, getDevice());
        if (auto* parameter = dynamic_cast<Parameter*>(object.get()))
            m_plainParameters.push_back(parameter);
    }

    readLinkPaths(element);
    if (const char* enable = element->Attribute("enable")) {
        getEnabledValue().setExpression(enable);
        m_hasEnableExpression = true;
    }
    // Set after the parameters, which were loaded with the earlier device, but before the search,
    // which uses this one.
    if (const char* device = element->Attribute("device"))
        setDevice(deviceNamed(element, device));
    valueUpdateCallback(nullptr);
}

void UnresolvedTask::configure(const VyrString& text) {
    Vector<VyrString> arguments;
    splitParameters(text, arguments);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // "f(a)" declares the parameter "arg", while "f(a, b)" declares "arg1" and "arg2".
        const VyrString name = arguments.size() == 1 ? VyrString("arg") : VyrString::format("arg%zu", i + 1);
        addProxyParameter(new UnresolvedParameter(name, arguments[i]));
    }
    valueUpdateCallback(nullptr);
}

// Commas inside parentheses do not split, and the last ")" belongs to no argument.
void UnresolvedTask::splitParameters(const VyrString& text, Vector<VyrString>& arguments) {
    arguments.clear();
    const VyrString call = text.strip();
    const std::size_t open = call.find('(');
    // Both "f" and "f()" have no arguments.
    if (open == VyrString::npos || open + 1 >= call.size() || call[open + 1] == ')')
        return;
    const std::size_t last = call.size() - 1;
    for (std::size_t start = open + 1; start < call.size();) {
        std::size_t end = call.find(',', start);
        if (end == VyrString::npos)
            end = last;
        if (const std::size_t nested = call.find('(', start); nested < end) {
            std::size_t close = nested;
            for (int depth = 0; close < call.size(); ++close) {
                depth += call[close] == '(' ? 1 : call[close] == ')' ? -1 : 0;
                if (depth == 0)
                    break;
            }
            end = std::min(call.find(',', close), last);
        }
        arguments.push_back(VyrString(call.substr(start, end - start)).strip());
        start = end + 1;
    }
}

void UnresolvedTask::addProxyParameter(UnresolvedParameter* parameter) {
    const ref_ptr<UnresolvedParameter> held = parameter;
    // An earlier parameter of the same name must stop triggering this task. Its callbacks come off
    // while the map still holds it.
    if (const auto entry = m_declaredParameters.find(parameter->getName()); entry != m_declaredParameters.end()) {
        entry->value->getBindEvent().removeCallback(&m_updateCallback);
        entry->value->getUpdateEvent().removeCallback(&m_updateCallback);
    }
    addObject(parameter);
    m_declaredParameters.insert(parameter->getName(), parameter);
    parameter->getBindEvent().addCallback(&m_updateCallback);
    parameter->getUpdateEvent().addCallback(&m_updateCallback);
}

// Runs at the end of configure() and whenever a declared parameter is bound or updated. It does
// nothing once there is an instance, or while a required parameter is invalid; optional ones do
// not hold it up.
void UnresolvedTask::valueUpdateCallback(Parameter* /*parameter*/) {
    // Loading a task file under this lock can create further placeholders, which take the same
    // mutex on the same thread, so it has to allow recursive locking.
    const std::lock_guard guard(*TaskManager::s_mutex);
    if (m_instance)
        return;
    for (const auto& [name, parameter] : m_declaredParameters) {
        if (parameter->isRequired() && !parameter->isValid())
            return;
    }
    // The callback may replace this placeholder in the graph and so drop the last reference to it,
    // before retain() has taken one.
    const auto alive = keepAlive(this);
    instantiateProxy();
    retain();
}

void UnresolvedTask::instantiateProxy() {
    tryPlugin();
    if (!m_instance)
        tryTask();
    if (!m_instance) {
        const VyrString implementation = m_implementation.empty() ? VyrString() : ':' + m_implementation;
        VYR_ERROR() << VyrString::format("Unable to load task '%s%s' on device %s", m_path.c_str(),
                                         implementation.c_str(),
                                         getDevice() ? getDevice()->fullPath().c_str() : "NULL");
        return;
    }
    // A task that cannot take the parameters is dropped, and the placeholder waits for the next binding as before.
    try {
        configureInstance();
    } catch (...) {
        m_instance = nullptr;
        throw;
    }
    // Comes last, so that the receiver finds an instance that is fully configured.
    m_instantiatedCallback(this);
}

// With scope "a" and path "b", "a.b" is tried before "b", so a plugin from the element's own
// namespace takes precedence.
void UnresolvedTask::tryPlugin() {
    TaskManager& manager = *TaskManager::instance();
    if (!m_scope.empty())
        m_instance = manager.create(m_scope + "." + m_path, getDevice(), m_declaredParameters, m_implementation);
    if (!m_instance)
        m_instance = manager.create(m_path, getDevice(), m_declaredParameters, m_implementation);
}

void UnresolvedTask::tryTask() {
    const VyrString file = TaskManager::getFileSystemPath(m_path, "vyrTask");
    if (file.empty())
        return;
    const BuildScope build("Task file", file);
    TiXmlDocument document = openDocument(file);
    // The first element that yields a matching task wins, and those after it are not loaded.
    for (TiXmlElement* element : ChildElements(&document)) {
        if (m_instance)
            break;
        tryInstanciateTask(element);
    }
    if (m_instance)
        VYR_DEBUG() << "Proxy '" << m_path << "' realized as Task: " << file;
}

void UnresolvedTask::tryInstanciateTask(TiXmlElement* element) {
    // Holds the loaded object during the test; one that is no task or does not match is let go on
    // return.
    const ref_ptr<Object> object = Object::load(element, getDevice());
    auto* task = dynamic_cast<Task*>(object.get());
    if (task && task->matchParameters(m_declaredParameters))
        m_instance = task;
}

// A declared parameter that the instance lacks is passed over: a task from a task file has not been matched. The
// declared parameters are let go only once the instance has taken them all, as a binding may be refused.
void UnresolvedTask::configureInstance() {
    if (!m_name.empty())
        m_instance->setName(m_name);
    for (const auto& [name, declared] : m_declaredParameters) {
        if (auto* target = dynamic_cast<Parameter*>(m_instance->getObject(name, Parameter::ClassModel(), 0))) {
            // The instance takes both the object bound now and the path, so a parameter that has
            // only one of them is carried over too.
            if (Object* binding = declared->getBinding())
                target->bind(binding);
            if (!declared->getBindPath().empty())
                target->bind(declared->getBindPath());
        }
    }
    for (const auto& [name, declared] : m_declaredParameters) {
        // The callbacks come off before unbind(), which could otherwise lead back into
        // valueUpdateCallback().
        declared->getBindEvent().removeCallback(&m_updateCallback);
        declared->getUpdateEvent().removeCallback(&m_updateCallback);
        declared->unbind();
    }
    // Reached only when the bindings above have succeeded. After an exception there, the plain
    // parameters are still listed for the next attempt.
    for (Parameter* parameter : m_plainParameters)
        m_instance->addParameter(parameter);
    m_plainParameters.clear();

    // A bound switch goes on being followed, and a plain one is taken over.
    const AbstractValue& enabled = getEnabledValue();
    if (!enabled.getBindPath().empty())
        m_instance->getEnabledValue().bind(enabled.getBindPath());
    else if (m_hasEnableExpression)
        m_instance->setEnable(isEnabled());
}

// The callback that load() passes; parse() leaves the choice to its caller.
void UnresolvedTask::injectInstance(UnresolvedTask* task) {
    task->replace(task->m_instance);
}

void UnresolvedTask::retain() {
    // Linking the head a second time would make it hold itself, and the list would never be freed.
    if (m_isRetained)
        return;
    // The old head moves into this placeholder before the new one is stored, so the list is never
    // without an owner.
    m_nextRetained = std::move(*s_retained);
    *s_retained = this;
    m_isRetained = true;
}

void UnresolvedTask::deleteAllConfiguredProxies() {
    // Taken because retain() changes the same list under this mutex.
    const std::lock_guard guard(*TaskManager::s_mutex);
    VYR_DEBUG() << "======= Deleting all configured proxy tasks....";
    releaseRetained();
}

void UnresolvedTask::releaseRetained() {
    // One at a time, as a long list would otherwise be destroyed in as many nested calls.
    for (ref_ptr<UnresolvedTask> task = std::move(*s_retained); task;) {
        // Something else may still hold the placeholder, and it can then be retained again.
        task->m_isRetained = false;
        // The next link is taken out before task is reassigned, as that may destroy the current
        // placeholder. In a list A, B, C, A dies with an empty link, then B, then C, without
        // nesting.
        ref_ptr<UnresolvedTask> next = std::move(task->m_nextRetained);
        task = std::move(next);
    }
}

// Reached only if the placeholder was still in the graph when its turn came. It lists the state of
// each declared parameter, to show which one kept the task from being resolved, and then aborts.
void UnresolvedTask::run() {
    std::cout << '\n'
              << "Unresolved task found in task graph! " << '\n'
              << "No implementation has been found for requested task '" << fullPath() << "'" << '\n'
              << "The following is a list of the parameters found in the unresolved task, along with its current "
                 "state:"
              << '\n';
    for (const auto& [name, parameter] : m_declaredParameters) {
        if (parameter->isValid() || parameter->getBinding()) {
            const Object* binding = parameter->getBinding();
            std::cout << "  parameter instance '" << name << "' is" << (parameter->isValid() ? "" : " NOT")
                      << " valid, autoBinds to " << parameter->getBindPath() << ", bound to "
                      << (binding ? binding->getPath() : VyrString("NULL")) << '\n';
        } else {
            std::cout << "  parameter instance '" << name << "' (autoBind: " << parameter->getBindPath()
                      << ") is not resolved" << '\n';
        }
    }
    printSubtree();
    // Flushed by hand, as an abort does not write out what is still buffered.
    std::cout.flush();
    VYR_ABORT("Task '%s' is not configured properly...\n", fullPath().c_str());
}

} // namespace vyr
