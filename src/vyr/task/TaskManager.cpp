#include <vyr/task/TaskManager.h>

#include <vyr/Fatal.h>
#include <vyr/Logger.h>
#include <vyr/device/CpuDevice.h>
#include <vyr/object/Model.h>
#include <vyr/object/XmlError.h>
#include <vyr/task/TaskLoadError.h>
#include <vyr/task/UnresolvedTask.h>
#include <vyrData/format/AbstractType.h>
#include <vyrIO/FileSystem.h>
#include <vyrIO/ResourceManager.h>

#include "platform/Libraries.h"
#include "vyr/InstanceSlot.h"
#include "vyr/object/Descriptions.h"

#include <mutex>
#include <string_view>

namespace vyr {

namespace {

constinit InstanceSlot<TaskManager> s_instance;

const char* deviceOf(const TiXmlElement* element) {
    return requireAttribute(element, "device", "Kernel must have a device");
}

bool hasAutomaticChild(TiXmlElement* element) {
    for (TiXmlElement* child : ChildElements(element)) {
        const char* type = child->Attribute("type");
        if (type && std::string_view(type) == "Auto")
            return true;
    }
    return false;
}

/// Whether a "Kernel" is for the device and, unless it is empty, the implementation.
bool isKernelFor(const TiXmlElement* element, const Device* device, const VyrString& implementation) {
    if (device->getTypeName() != deviceOf(element))
        return false;
    const char* implementationName = element->Attribute("implementation");
    return implementation.empty() || (implementationName && implementation == implementationName);
}

/// The first "Kernel" of the document for the device and the implementation whose parameters fit.
TiXmlElement* findKernelElement(TiXmlDocument& document, Device* device, const VyrString& implementation,
                                const Task::DeclaredParameters& parameters) {
    for (TiXmlElement* element : ChildElements(&document, "Kernel")) {
        if (!isKernelFor(element, device, implementation) || hasAutomaticChild(element))
            continue;
        const ref_ptr<Task> declared = new Task("tmp", CpuDevice::instance());
        declared->configure(element);
        if (declared->matchParameters(parameters))
            return element;
    }
    return nullptr;
}

/// What the kernel file says of a plug-in's task: its cost and its parameters' bindings and values.
void configureFromKernelElement(Task& task, TiXmlElement* element, const VyrString& implementation) {
    if (const char* cost = element->Attribute("costPerElement")) {
        if (auto* value =
                dynamic_cast<AbstractValue*>(task.getObject("costPerElement", AbstractValue::ClassModel(), 0)))
            value->setExpression(cost);
    }
    for (TiXmlElement* child : ChildElements(element)) {
        if (!std::string_view(child->Value()).starts_with("Parameter."))
            continue;
        const char* attribute = child->Attribute("name");
        VyrString name = attribute ? attribute : "";
        if (name.starts_with('@'))
            name = AbstractValue::generateName(name);
        Object* parameter = task.getObject(name, Parameter::ClassModel(), 0);
        if (!parameter)
            VYR_XML_ERROR(child, "No parameter with name '%s' in implementation '%s'", name.c_str(),
                          implementation.c_str());
        parameter->configure(child);
    }
}

void warnOfMismatch(const TaskPlugin& plugin, const Task::DeclaredParameters& parameters,
                    const VyrString& implementation) {
    VYR_WARNING() << "Could not create implementation '" << implementation << "' from plugin '" << plugin.getPath()
                  << "' when given parameter list:";
    for (const auto& [name, parameter] : parameters) {
        const vyrData::AbstractType* type = parameter->getType();
        const vyrData::AbstractFormat* format = parameter->getFormat();
        VYR_WARNING() << "  '" << name << "' (" << parameter->getMetaTypeName() << ") of type "
                      << (type ? type->getName().c_str() : "NULL") << ", format "
                      << (format ? format->getName().c_str() : "NULL");
    }
}

Task* asTask(ref_ptr<Object> object) {
    return dynamic_cast<Task*>(object.get()) ? static_cast<Task*>(object.release()) : nullptr;
}

} // namespace

Immortal<ReentrantMutex> TaskManager::s_mutex(LockType::PLATFORM);

TaskManager* TaskManager::instance() {
    return s_instance.get([] {
        const std::lock_guard guard(*s_mutex);
        return new TaskManager;
    });
}

TaskManager::~TaskManager() {
    s_instance.forget(this);
}

void TaskManager::shutdown() {
    m_libraries.clear(Container::ADAPTIVE_SHRINK);
    s_instance.forget(this);
}

std::string TaskManager::getClassName() const {
    return classNameOf(__PRETTY_FUNCTION__);
}

void TaskManager::registerPlugin(TaskPlugin* plugin) {
    m_plugins.insert(plugin->getPath(), plugin);
}

void TaskManager::unregisterPlugin(TaskPlugin* plugin) {
    m_plugins.erase(plugin->getPath());
}

VyrString TaskManager::getFileSystemPath(const VyrString& path, const VyrString& extension) {
    return vyrIO::findResource(path, extension, [](const VyrString& fileName) {
        return vyrIO::Environment::instance()->findComponent(fileName);
    });
}

VyrString TaskManager::getPluginFileSystemPath(const VyrString& path) {
    return getFileSystemPath(path, vyrIO::FileSystem::DLL_SUFFIX);
}

Task* TaskManager::create(const VyrString& path, Device* device, const VyrString& implementation) {
    return create(path, device, Task::DeclaredParameters(), implementation);
}

Task* TaskManager::create(const VyrString& path, Device* device, const Task::DeclaredParameters& parameters,
                          const VyrString& implementation) {
    const std::lock_guard guard(*s_mutex);
    UnresolvedTask::deleteAllConfiguredProxies();
    if (!device)
        device = CpuDevice::instance();

    const VyrString kernelFile = getFileSystemPath(path, "vyrKernel");
    TiXmlDocument kernels;
    if (!kernelFile.empty()) {
        if (const auto error = parseDescription(kernelFile, kernels)) {
            kernels = TiXmlDocument();
            VYR_ERROR() << VyrString::format("Unable to load document '%s', error on row %d: %s", kernelFile.c_str(),
                                             error->row, error->description.c_str());
        }
    }

    if (device->getType() == Device::CPU) {
        if (const TaskPlugin* plugin = findPlugin(path))
            return createFromPlugin(*plugin, device, parameters, implementation, kernels);
        if (!kernelFile.empty())
            return createFromKernelFile(kernelFile, device, parameters);
    }
    if (device->getType() == Device::OPENGL && !kernelFile.empty()) {
        KernelSearch search{device, implementation, &parameters, nullptr};
        for (TiXmlElement* element : ChildElements(&kernels))
            loadCallback(element, search);
        return search.result.release();
    }
    return createFromTaskFile(path, device, implementation);
}

TaskPlugin* TaskManager::findPlugin(const VyrString& path) {
    if (!m_plugins.contains(path)) {
        const VyrString library = getPluginFileSystemPath(path);
        if (library.empty()) {
        } else if (void* handle = platform::openLibrary(library)) {
            m_libraries.push_back(handle);
        } else {
            const std::string reason = platform::lastLibraryError();
            VYR_WARNING() << "TaskManager::create(...): Could not load plugin '" << library << "'.  \n " << reason;
        }
    }
    const auto entry = m_plugins.find(path);
    return entry != m_plugins.end() ? entry->value : nullptr;
}

// The model is that of the implementation that was taken, so a task never goes without one.
Task* TaskManager::createFromPlugin(const TaskPlugin& plugin, Device* device,
                                    const Task::DeclaredParameters& parameters, const VyrString& implementation,
                                    TiXmlDocument& kernels) {
    AbstractTaskPluginImplementation* chosen = nullptr;
    ref_ptr<Task> task = plugin.create(device, parameters, implementation, &chosen);
    if (!task) {
        warnOfMismatch(plugin, parameters, implementation);
        return nullptr;
    }
    task->setModel(getModel(Path(plugin.getPath()), Name(chosen->getName()), Path()));
    if (TiXmlElement* element = findKernelElement(kernels, device, implementation, parameters))
        configureFromKernelElement(*task, element, implementation);
    return task.release();
}

Task* TaskManager::createFromKernelFile(const VyrString& file, Device* device,
                                        const Task::DeclaredParameters& parameters) {
    for (std::size_t index = 0;; ++index) {
        Task* task = asTask(Object::load(file, device, "Kernel", index));
        if (!task)
            return nullptr;
        if (task->matchParameters(parameters))
            return task;
        const ref_ptr<Task> unfit = task;
    }
}

// A task file whose task leads back to that same file is refused, and not read for ever.
Task* TaskManager::createFromTaskFile(const VyrString& path, Device* device, const VyrString& implementation) {
    const VyrString file = getFileSystemPath(path, "vyrTask");
    if (file.empty())
        return nullptr;
    const BuildScope build("Task file", file);
    if (Task* task = asTask(Object::load(file, device, "Task", "implementation", implementation)))
        return task;
    return asTask(Object::load(file, device, "", 0));
}

void TaskManager::loadCallback(TiXmlElement* element, KernelSearch& search) {
    if (search.result || std::string_view(element->Value()) != "Kernel" ||
        !isKernelFor(element, search.device, search.implementation))
        return;
    ref_ptr<Task> task = asTask(Object::load(element, search.device));
    if (task && task->matchParameters(*search.parameters))
        search.result = std::move(task);
}

Task* TaskManager::loadPlugin(const VyrString& libraryPath, Device* device, std::size_t argument) {
    using DeviceTypeFunction = std::int32_t (*)();
    using CreateFunction = Task* (*)(Device*, std::size_t);

    void* library = platform::openLibrary(libraryPath);
    if (!library) {
        (void)platform::lastLibraryError();
        return nullptr;
    }
    const auto create = reinterpret_cast<CreateFunction>(platform::findSymbol(library, "create"));
    const auto deviceType = reinterpret_cast<DeviceTypeFunction>(platform::findSymbol(library, "deviceType"));
    if (!create || !deviceType || deviceType() != device->getType())
        return nullptr;
    Task* task = create(device, argument);
    m_libraries.push_back(library);
    return task;
}

TaskPlugin::TaskPlugin(const VyrString& path, Device::Type deviceType) : m_path(path), m_deviceType(deviceType) {
    TaskManager::instance()->registerPlugin(this);
}

TaskPlugin::~TaskPlugin() {
    TaskManager::instance()->unregisterPlugin(this);
}

Task* TaskPlugin::create(Device* device, const Task::DeclaredParameters& parameters, const VyrString& implementation,
                         AbstractTaskPluginImplementation** chosen) const {
    for (AbstractTaskPluginImplementation* each = m_firstImplementation; each; each = each->getNext()) {
        // Another implementation is not even made: making one costs, and one that fails, say by throwing on this
        // device, must not keep the one asked for from being made.
        if (!implementation.empty() && implementation != each->getName())
            continue;
        ref_ptr<Task> task = each->create(device);
        if (!task || !task->matchParameters(parameters))
            continue;
        if (chosen)
            *chosen = each;
        return task.release();
    }
    return nullptr;
}

AbstractTaskPluginImplementation::AbstractTaskPluginImplementation(TaskPlugin* plugin, const VyrString& name)
    : m_plugin(plugin), m_name(name) {
    AbstractTaskPluginImplementation** last = &plugin->m_firstImplementation;
    while (*last)
        last = &(*last)->m_next;
    *last = this;
    ++plugin->m_numImplementations;

    // This runs while the plug-in's library is being loaded, where an exception would end the process. A model file
    // that cannot be read has reported itself, and the implementation gets a model of its own.
    const Path path(plugin->getPath());
    Model* model = nullptr;
    try {
        model = getModel(path, Name(name), Path());
    } catch (const std::exception&) {
    }
    if (!model)
        Model::createModel(path, Name(name), Task::ClassModel());
}

AbstractTaskPluginImplementation::~AbstractTaskPluginImplementation() = default;

TaskLoadError::TaskLoadError(const VyrString& path, const VyrString& implementation,
                             const Task::DeclaredParameters& parameters, Device* device, const char* message)
    : std::runtime_error(message), m_path(path), m_implementation(implementation), m_parameters(&parameters),
      m_device(device) {}

TaskLoadError::~TaskLoadError() = default;

TaskLoadError& TaskLoadError::operator=(const TaskLoadError& /*other*/) {
    VYR_ABORT();
}

} // namespace vyr
