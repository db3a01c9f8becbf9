#include <vyr/task/KernelGroup.h>
#include <vyr/task/UnresolvedTask.h>

namespace vyr {

KernelGroup::KernelGroup(const Name& name, Device* device) : Task(name, device) {}

KernelGroup::~KernelGroup() = default;

void KernelGroup::subtaskAddedCallback(Task* subtask) {
    subtask->getPreJob()->removeDependency(getDispatchJob());
    getPostJob()->removeDependency(subtask->getPostJob());
    // A placeholder is not driven: the task that takes its place is added in its turn.
    if (subtask->getParents().empty() && !dynamic_cast<UnresolvedTask*>(subtask))
        m_firstKernel = subtask;
}

void KernelGroup::run() {
    // The first kernel may have been taken out of the group since.
    if (m_firstKernel && m_firstKernel->getGroup() != this)
        m_firstKernel = nullptr;
    for (Task* kernel = m_firstKernel; kernel; kernel = kernel->getChildren().front()) {
        kernel->preDispatch();
        if (kernel->getChildren().empty())
            return kernel->wait();
    }
}

} // namespace vyr
