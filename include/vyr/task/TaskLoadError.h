#pragma once

#include <vyr/task/Task.h>

#include <stdexcept>

namespace vyr {

/// What a task plug-in may throw when it cannot build a task for a request. The library throws none itself.
class VYR_EXPORT TaskLoadError : public std::runtime_error {
public:
    /// The table is not copied, and must outlive the error.
    TaskLoadError(const VyrString& path, const VyrString& implementation, const Task::DeclaredParameters& parameters,
                  Device* device, const char* message);
    TaskLoadError(const TaskLoadError&) = default;
    ~TaskLoadError() override;

    [[nodiscard]] const VyrString& getPath() const { return m_path; }
    [[nodiscard]] const VyrString& getImplementation() const { return m_implementation; }
    [[nodiscard]] const Task::DeclaredParameters& getParameters() const { return *m_parameters; }
    [[nodiscard]] Device* getDevice() const { return m_device; }

private:
    /// Not supported: it ends the process.
    TaskLoadError& operator=(const TaskLoadError& other);

    VyrString m_path;
    VyrString m_implementation;
    const Task::DeclaredParameters* m_parameters;
    Device* m_device;
};

} // namespace vyr
