#pragma once

#include <vyr/Immortal.h>
#include <vyr/Mutex.h>
#include <vyr/Singleton.h>
#include <vyr/task/TaskPlugin.h>

namespace vyr {

/// Turns a request for a task, by dotted path, into a task object. See create().
///
/// Its lock is held through each create() and through each resolution of an UnresolvedTask, on one thread at a time.
class VYR_EXPORT TaskManager : public Singleton {
public:
    /// Reentrant, so that a task that is being made may ask for others.
    static Immortal<ReentrantMutex> s_mutex;

    static TaskManager* instance();

    TaskManager(const TaskManager&) = default;
    TaskManager& operator=(const TaskManager&) = default;
    ~TaskManager() override;

    /// For "a.b" on the CPU device it takes the first of these that there is:
    ///
    /// - the plug-in registered for the path, or that the library "a/b.dll" in the plug-in search list registers: its
    ///   first implementation that fits the parameters and, unless it is empty, has that implementation name. Its
    ///   element in "a/b.vyrKernel", if there is one, configures it;
    /// - the first "Kernel" of "a/b.vyrKernel" that fits the parameters;
    /// - the first "Task" of "a/b.vyrTask" with that "implementation", or else the first element of the file.
    ///
    /// On the OpenGL device it takes the first "Kernel" for "OpenGL" in "a/b.vyrKernel" with that implementation,
    /// unless it is empty, that fits the parameters; without that file, the task file. Any other device looks in the
    /// task file alone. Null when nothing fits. Placeholders that have been resolved
    /// since the last call die here, unless someone else holds them.
    [[nodiscard]] Task* create(const VyrString& path, Device* device, const Task::DeclaredParameters& parameters,
                               const VyrString& implementation);
    [[nodiscard]] Task* create(const VyrString& path, Device* device, const VyrString& implementation);

    /// Loads a library that exports `std::int32_t deviceType()` and `vyr::Task* create(vyr::Device*, std::size_t)`,
    /// and returns what its create() makes of the device and the argument. Null when the library cannot be loaded,
    /// lacks either function, or serves another kind of device.
    [[nodiscard]] Task* loadPlugin(const VyrString& libraryPath, Device* device, std::size_t argument);

    [[nodiscard]] std::string getClassName() const override;

protected:
    void shutdown() override;

private:
    friend TaskPlugin;
    friend class UnresolvedTask;

    TaskManager() = default;

    [[nodiscard]] static VyrString getFileSystemPath(const VyrString& path, const VyrString& extension);
    [[nodiscard]] static VyrString getPluginFileSystemPath(const VyrString& path);
    void registerPlugin(TaskPlugin* plugin);
    void unregisterPlugin(TaskPlugin* plugin);

    [[nodiscard]] TaskPlugin* findPlugin(const VyrString& path);
    [[nodiscard]] Task* createFromPlugin(const TaskPlugin& plugin, Device* device,
                                         const Task::DeclaredParameters& parameters, const VyrString& implementation,
                                         TiXmlDocument& kernels);
    [[nodiscard]] static Task* createFromKernelFile(const VyrString& file, Device* device,
                                                    const Task::DeclaredParameters& parameters);
    [[nodiscard]] static Task* createFromTaskFile(const VyrString& path, Device* device,
                                                  const VyrString& implementation);

    /// One search of a kernel file for the OpenGL device. Each call of create() has its own, so that a task that is
    /// made meanwhile may search too.
    struct KernelSearch {
        Device* device;
        const VyrString& implementation;
        const Task::DeclaredParameters* parameters;
        ref_ptr<Task> result;
    };

    /// Makes the task of a top-level element of the kernel file the result, if it is the first that fits.
    static void loadCallback(TiXmlElement* element, KernelSearch& search);

    HashTable<VyrString, TaskPlugin*> m_plugins;
    VectorPOD<void*> m_libraries;
};

} // namespace vyr
