#pragma once

#include <vyr/device/Device.h>
#include <vyr/task/Task.h>

namespace vyr {

class AbstractTaskPluginImplementation;

/// The tasks of one dotted path for one kind of device, compiled into a plug-in library.
///
/// Define one static TaskPlugin and a static implementation for each way of doing the work, and build the library with
/// `vyr_add_plugin(Physics.Gravity Gravity.cpp)`. The TaskManager loads it when the path is first asked for:
///
///     vyr::TaskPlugin s_plugin("Physics.Gravity", vyr::Device::CPU);
///     vyr::TaskPluginImplementation<Gravity> s_gravity(&s_plugin, "default");
class VYR_EXPORT TaskPlugin {
public:
    /// Replaces an earlier plug-in of that path.
    TaskPlugin(const VyrString& path, Device::Type deviceType);
    /// A copy is not registered.
    TaskPlugin(const TaskPlugin&) = default;
    TaskPlugin& operator=(const TaskPlugin&) = default;
    /// Leaves the path without a plug-in, whichever one served it. The implementations are not its own.
    ~TaskPlugin();

    /// The first implementation whose task fits the parameters and, unless it is empty, has that name. Null when none
    /// does. It also says which one that was.
    [[nodiscard]] Task* create(Device* device, const Task::DeclaredParameters& parameters,
                               const VyrString& implementation,
                               AbstractTaskPluginImplementation** chosen = nullptr) const;

    [[nodiscard]] const VyrString& getPath() const { return m_path; }
    [[nodiscard]] Device::Type getDeviceType() const { return m_deviceType; }
    [[nodiscard]] std::size_t getNumImplementations() const { return m_numImplementations; }

private:
    friend AbstractTaskPluginImplementation;

    VyrString m_path;
    Device::Type m_deviceType;
    std::size_t m_numImplementations = 0;
    AbstractTaskPluginImplementation* m_firstImplementation = nullptr;
};

/// One way in which a plug-in does its work. It has a model, of the plug-in's path and its own name, that extends the
/// model of Task.
class VYR_EXPORT AbstractTaskPluginImplementation {
public:
    /// Comes after the plug-in's earlier implementations.
    AbstractTaskPluginImplementation(TaskPlugin* plugin, const VyrString& name);
    AbstractTaskPluginImplementation(const AbstractTaskPluginImplementation&) = default;
    AbstractTaskPluginImplementation& operator=(const AbstractTaskPluginImplementation&) = default;
    virtual ~AbstractTaskPluginImplementation();

    /// A new task for the device. Null makes this implementation not fit.
    [[nodiscard]] virtual Task* create(Device* device) = 0;

    [[nodiscard]] TaskPlugin* getPlugin() const { return m_plugin; }
    [[nodiscard]] const VyrString& getName() const { return m_name; }
    [[nodiscard]] AbstractTaskPluginImplementation* getNext() const { return m_next; }

private:
    TaskPlugin* m_plugin;
    VyrString m_name;
    AbstractTaskPluginImplementation* m_next = nullptr;
};

/// An implementation whose tasks are made by `new T(device)`.
template <typename T>
class TaskPluginImplementation : public AbstractTaskPluginImplementation {
public:
    using AbstractTaskPluginImplementation::AbstractTaskPluginImplementation;

    [[nodiscard]] Task* create(Device* device) override { return new T(device); }
};

} // namespace vyr
