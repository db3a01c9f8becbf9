#include <vyr/task/ProxyTask.h>

#include <vyr/Initializer.h>
#include <vyr/Logger.h>
#include <vyr/device/CpuDevice.h>
#include <vyr/object/Model.h>

#include <stdexcept>

namespace vyr {

namespace {

const InitializerRegistrator s_model(&ProxyTask::ClassModel);

const Name& nameOf(const Task* target) {
    if (!target)
        throw std::invalid_argument("A proxy task needs a name or a target");
    return target->getName();
}

} // namespace

Model* ProxyTask::ClassModel() {
    static Model* const s_classModel = createBuiltinModel("ProxyTask", Task::ClassModel());
    return s_classModel;
}

ProxyTask::ProxyTask(Task* target) : ProxyTask(nameOf(target), target) {}

ProxyTask::ProxyTask(const Name& name, Task* target)
    : Task(name, target ? target->getDevice() : CpuDevice::instance()), m_target(target) {
    setModel(ClassModel());
}

ProxyTask::ProxyTask(const Name& name, const Path& targetPath) : ProxyTask(name, static_cast<Task*>(nullptr)) {
    m_targetPath = targetPath;
}

void ProxyTask::setTarget(Task* target) {
    m_target = target;
    m_targetPath = Path();
}

void ProxyTask::releaseTargets() {
    setTarget(nullptr);
    Task::releaseTargets();
}

void ProxyTask::rebind() {
    if (getEnableRebind() && !m_target)
        findTarget();
    Task::rebind();
}

void ProxyTask::findTarget() {
    auto* target = dynamic_cast<Task*>(getAutoScopedResource(m_targetPath, Task::ClassModel()));
    if (!target)
        return;

    // It could never run, paths would go round for ever, and each would keep the other alive.
    for (const Task* link = target; link;) {
        if (link == this || hasParent(link)) {
            VYR_ERROR() << getPath() << ": A proxy can not stand for " << target->getPath()
                        << ", which leads back to it";
            return;
        }
        const auto* proxy = dynamic_cast<const ProxyTask*>(link);
        link = proxy ? proxy->getTarget() : nullptr;
    }

    m_target = target;
    for (Parameter* own : getParameters()) {
        if (Parameter* theirs = target->getParameter(own->getName()))
            theirs->set(own);
    }
}

Object* ProxyTask::getResourceImpl(const Path& path, Model* model) {
    if (path.empty() && model == ClassModel())
        return this;
    // Without a target the proxy's own children are not searched.
    return m_target ? continueLookupIn(m_target, path, model)
                    : Object::getResourceImpl(path, model); // NOLINT(bugprone-parent-virtual-call)
}

void ProxyTask::run() {
    if (m_target)
        m_targetTimings = executeAndMeasure(*m_target);
}

void ProxyTask::recordTimings() {
    recordOwnTimings();
    if (m_target && getAccumulatePerformanceStatistics())
        adoptCosts(m_targetTimings.computeCost, m_targetTimings.overheadTime);
}

} // namespace vyr
