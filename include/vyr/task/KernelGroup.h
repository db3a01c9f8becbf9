#pragma once

#include <vyr/task/Task.h>

namespace vyr {

/// Drives a chain of kernels itself, through their preDispatch(), in place of the job graph.
///
/// Its subtasks are taken out of its jobs as they are added, and their dependencies give the order instead: the run
/// starts at the subtask that has none, goes on to the first task that depends on the one before, and waits for the
/// last. Only kernels that provide preDispatch() and wait() can be driven so.
class VYR_EXPORT KernelGroup : public Task {
public:
    explicit KernelGroup(const Name& name, Device* device = nullptr);

    /// The loader of the tag "KernelGroup".
    [[nodiscard]] static KernelGroup* load(TiXmlElement* element, Device* device);

protected:
    ~KernelGroup() override;

    void subtaskAddedCallback(Task* subtask) override;
    void run() override;

private:
    ref_ptr<Task> m_firstKernel;
};

} // namespace vyr
