#include <vyr/task/Task.h>

#include <vyr/Initializer.h>
#include <vyr/Logger.h>
#include <vyr/object/Model.h>
#include <vyr/scheduler/Thread.h>
#include <vyr/statistics/Statistics.h>

#include "vyr/object/KeepAlive.h"

#include <algorithm>
#include <unordered_set>

namespace vyr {

namespace {

const InitializerRegistrator s_model(&Task::ClassModel);

template <typename List>
void eraseFirst(List& list, const Task* task) {
    if (const auto entry = std::find(list.begin(), list.end(), task); entry != list.end())
        list.erase(entry);
}

bool isGiven(const Task* subtask) {
    if (!subtask)
        VYR_ERROR() << "Error adding subtask: null pointer";
    return subtask != nullptr;
}

bool isFreeToPlace(const Task* subtask) {
    if (!isGiven(subtask))
        return false;
    VYR_ASSERT(!subtask->getGroup(), "Subtask '%s' is already part of a group!", subtask->getName().c_str());
    return true;
}

} // namespace

Model* Task::ClassModel() {
    static Model* const s_classModel = createBuiltinModel("Task", Component::ClassModel());
    return s_classModel;
}

Task::Task(const Name& name, Device* device)
    : Task(
          name, [this] { run(); }, device) {}

Task::Task(const Name& name, const Callback& work, Device* device) : Component(name, ClassModel(), device) {
    for (const auto& [job, jobName] :
         {std::pair(&m_preJob, "Pre"), {&m_dispatchJob, "Dispatch"}, {&m_postJob, "Post"}}) {
        job->setName(jobName);
        job->setTask(this);
    }
    m_preJob.setCallback([this] { beginCallback(); });
    m_dispatchJob.setCallback(work);
    m_postJob.setCallback([this] { endCallback(); });
    m_postJob.setCleanUp([](Job& post) { post.getTask()->endRun(); });
    m_dispatchJob.addDependency(&m_preJob);
    m_postJob.addDependency(&m_dispatchJob);

    m_enabled.getUpdateEvent().addCallback(&m_enableCallback);
    addObject(&m_enabled);
    registerWithStatistics();
}

// Subtasks and parameters may be held elsewhere, and must not point back here.
Task::~Task() {
    detachFromTriggers();
    for (Parameter* parameter : m_parameters)
        parameter->setTask(nullptr, 0);
    for (auto subtask = m_subtasks.rbegin(); subtask != m_subtasks.rend(); ++subtask)
        unlinkSubtask(*subtask);
    removeAllObjects();
    removeAllConnections();

    if (!m_timingHandle)
        return;
    try {
        Statistics::instance()->unregisterProvider(this);
    } catch (const std::runtime_error&) {
        // Someone still holds the task's node. That has been reported, and a destructor can do no more.
    }
}

void Task::setContext(Object* context) {
    Component::setContext(context);
    if (m_timingHandle)
        Statistics::instance()->setContext(this, context);
}

void Task::setTargetThread(Thread* thread) {
    for (Job* job : {&m_preJob, &m_dispatchJob, m_joinJob, &m_postJob})
        job->setTargetThread(thread);
    for (Task* subtask : m_subtasks)
        subtask->setTargetThread(thread);
}

void Task::addJob(Job* job) {
    job->addDependency(&m_dispatchJob);
    m_joinJob->addDependency(job);
    job->setTask(this);
    job->setTargetThread(getTargetThread());
}

void Task::removeAllJobs(bool /*unused*/) {
    const auto isAdded = [this](const Job* job) {
        const auto isItsPre = [job](Task* subtask) { return subtask->getPreJob() == job; };
        return job != m_joinJob && std::none_of(m_subtasks.begin(), m_subtasks.end(), isItsPre);
    };
    // Each loses the two links that addJob() made, so that it can be added again, and keeps its others.
    VectorPOD<Job*>& children = m_dispatchJob.m_children;
    for (Job* job : children) {
        if (!isAdded(job))
            continue;
        job->m_numDependencies -= job->m_numDependencies > 0 ? 1 : 0;
        if (const auto join = std::find(job->m_children.begin(), job->m_children.end(), m_joinJob);
            join != job->m_children.end())
            job->m_children.erase(join);
    }
    children.erase(std::remove_if(children.begin(), children.end(), isAdded), children.end());
    m_joinJob->setNumDependencies(static_cast<int>(children.size()));
}

void Task::setJoinJob(Job* job) {
    Job* previous = std::exchange(m_joinJob, job);
    const auto redirect = [&](Job* parent) {
        if (!previous->hasDependency(parent))
            return;
        previous->removeDependency(parent);
        job->addDependency(parent);
    };
    redirect(&m_dispatchJob);
    for (Task* subtask : m_subtasks)
        redirect(&subtask->m_postJob);
}

void Task::addSubtask(Task* subtask) {
    if (!m_hasParallelDispatch && !m_subtasks.empty())
        addSubtaskAfter(subtask, m_subtasks.back());
    else if (isGiven(subtask))
        registerSubtask(subtask, m_subtasks.size());
}

void Task::addSubtaskAfter(Task* subtask, Task* after) {
    if (!isFreeToPlace(subtask))
        return;
    while (!after->m_children.empty()) {
        Task* child = after->m_children.back();
        removeConnection(after, child);

        // It may have been linked to this very task beforehand.
        if (child != subtask)
            addConnection(subtask, child);
    }
    addConnection(after, subtask);
    registerSubtask(subtask, m_subtasks.size());
}

void Task::addSubtaskBefore(Task* subtask, Task* before) {
    if (!isFreeToPlace(subtask))
        return;
    while (!before->m_parents.empty()) {
        Task* parent = before->m_parents.back();
        removeConnection(parent, before);
        if (parent != subtask)
            addConnection(parent, subtask);
    }
    addConnection(subtask, before);
    registerSubtask(subtask, m_subtasks.size());
}

void Task::addSubtaskBetween(Task* subtask, Task* first, Task* second) {
    if (!isFreeToPlace(subtask))
        return;
    addConnection(first, subtask);
    addConnection(subtask, second);
    registerSubtask(subtask, m_subtasks.size());
}

void Task::addSubtaskAfter(Task* subtask, const VyrString& after) {
    if (Task* task = getSubtask(after))
        addSubtaskAfter(subtask, task);
}

void Task::addSubtaskBefore(Task* subtask, const VyrString& before) {
    if (Task* task = getSubtask(before))
        addSubtaskBefore(subtask, task);
}

void Task::addSubtaskBetween(Task* subtask, const VyrString& first, const VyrString& second) {
    if (getSubtask(first) && getSubtask(second))
        addSubtaskBetween(subtask, getSubtask(first), getSubtask(second));
}

void Task::registerSubtask(Task* subtask, std::size_t index) {
    m_subtasks.insert(index, subtask);
    if (!subtask->getTargetThread() && getTargetThread())
        subtask->setTargetThread(getTargetThread());
    linkSubtask(subtask);

    // Binding may replace the subtask, so the callback is not for one that has gone by then.
    const ref_ptr<Task> held = subtask;
    addObject(subtask);
    if (subtask->m_owner == this)
        subtaskAddedCallback(subtask);
}

void Task::linkSubtask(Task* subtask) {
    subtask->m_owner = this;
    subtask->m_preJob.addDependency(&m_dispatchJob);
    m_joinJob->addDependency(&subtask->m_postJob);
}

void Task::unlinkSubtask(Task* subtask) {
    subtask->m_preJob.removeDependency(&m_dispatchJob);
    m_joinJob->removeDependency(&subtask->m_postJob);
    if (subtask->m_owner == this)
        subtask->m_owner = nullptr;
}

void Task::removeSubtask(Task* subtask) {
    if (!subtask)
        return;
    const auto alive = keepAlive(subtask);
    for (Task* parent : subtask->m_parents) {
        for (Task* child : subtask->m_children)
            addConnection(parent, child);
    }
    subtask->removeAllConnections();
    unlinkSubtask(subtask);
    eraseFirst(m_subtasks, subtask);
    removeObject(subtask);
}

void Task::removeSubtask(const VyrString& name) {
    removeSubtask(getSubtask(name));
}

void Task::removeAllSubtasks() {
    while (!m_subtasks.empty())
        removeSubtask(m_subtasks.back());
}

Task* Task::getSubtask(const VyrString& name, std::size_t index) {
    if (Task* task = findChild<Task>(name, index))
        return task;
    const std::size_t colon = name.find(':');
    if (colon == VyrString::npos)
        return nullptr;
    for (Task* subtask : m_subtasks) {
        if (subtask->getName() == name.substr(0, colon) && subtask->getImplementationName() == name.substr(colon + 1))
            return subtask;
    }
    return nullptr;
}

// A task that was put before an earlier one of the list stays there, as both orders at once could never run.
void Task::serialize(bool nested) {
    for (std::size_t i = 1; i < m_subtasks.size(); ++i) {
        Task* previous = m_subtasks[i - 1];
        Task* next = m_subtasks[i];
        const bool isLinked =
            std::find(next->m_parents.begin(), next->m_parents.end(), previous) != next->m_parents.end();
        if (!isLinked && !previous->hasDependency(next))
            addConnection(previous, next);
    }
    if (!nested)
        return;
    for (Task* subtask : m_subtasks)
        subtask->serialize(false);
}

void Task::traverse(const Callback1<Task*>& callback, bool preOrder) {
    if (preOrder)
        callback(this);
    for (Task* subtask : Vector(m_subtasks))
        subtask->traverse(callback, preOrder);
    if (!preOrder)
        callback(this);
}

void Task::replace(Task* other) {
    if (other == this)
        return;
    const auto alive = keepAlive(this);
    for (auto parent = m_parents.rbegin(); parent != m_parents.rend(); ++parent)
        addConnection(*parent, other);
    for (auto child = m_children.rbegin(); child != m_children.rend(); ++child)
        addConnection(other, *child);
    removeAllConnections();
    movePathBindingsTo(other);

    // The next subtask of a serial group is put after the last of the list, so the list keeps its order.
    if (Task* group = m_owner ? m_owner : getGroup()) {
        const auto& siblings = group->m_subtasks;
        const auto index =
            static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
        group->removeSubtask(this);
        group->registerSubtask(other, std::min(index, siblings.size()));
    } else if (auto* parent = dynamic_cast<Component*>(getContext())) {
        parent->removeObject(this);
        parent->addObject(other);
    }
}

void Task::addConnection(Task* parent, Task* child) {
    parent->m_children.push_back(child);
    child->m_parents.push_back(parent);
    child->m_preJob.addDependency(&parent->m_postJob);
}

void Task::removeConnection(Task* parent, Task* child) {
    eraseFirst(parent->m_children, child);
    eraseFirst(child->m_parents, parent);
    child->m_preJob.removeDependency(&parent->m_postJob);
}

void Task::removeAllConnections() {
    while (!m_parents.empty())
        removeConnection(m_parents.back(), this);
    while (!m_children.empty())
        removeConnection(this, m_children.back());
}

bool Task::hasDependency(const Task* other) const {
    std::unordered_set<const Task*> seen;
    for (std::vector<const Task*> open = {this}; !open.empty();) {
        const Task* task = open.back();
        open.pop_back();
        for (const Task* parent : task->m_parents) {
            if (parent == other)
                return true;
            if (seen.insert(parent).second)
                open.push_back(parent);
        }
    }
    return false;
}

bool Task::isPartOf(const Task* task) const {
    const Task* part = this;
    while (part && part != task)
        part = part->m_owner;
    return part != nullptr;
}

bool Task::containsItsLinks() const {
    return std::all_of(m_subtasks.begin(), m_subtasks.end(),
                       [this](const Task* subtask) { return subtask->linksStayWithin(this); });
}

bool Task::linksStayWithin(const Task* group) const {
    // Besides its dependencies it has one link to its group at either end. Any other has been made between jobs.
    if (m_preJob.getNumDependencies() != m_parents.size() + 1 ||
        m_postJob.getChildDependencies().size() != m_children.size() + 1)
        return false;

    const auto isInside = [group](const Task* task) { return task != group && task->isPartOf(group); };
    const auto staysWithin = [group](const Task* subtask) { return subtask->linksStayWithin(group); };
    return std::all_of(m_parents.begin(), m_parents.end(), isInside) &&
           std::all_of(m_children.begin(), m_children.end(), isInside) &&
           std::all_of(m_subtasks.begin(), m_subtasks.end(), staysWithin);
}

void Task::addParameter(Parameter* parameter, std::size_t index) {
    const ref_ptr<Parameter> held = parameter;
    index = std::min(index, m_parameters.size());
    m_parameters.insert(index, parameter);
    renumberParameters(index);
    addObject(parameter);
    m_addParameterEvent.trigger(this, parameter);
    parameterAddedCallback(parameter);
}

void Task::removeParameter(Parameter* parameter) {
    if (parameter && parameter->getTask() == this)
        removeParameter(parameter->getIndex());
}

void Task::removeParameter(std::size_t index) {
    const ref_ptr<Parameter> parameter = getParameter(index);
    m_parameters.erase(index);
    renumberParameters(index);
    removeObject(parameter);
    parameter->setTask(nullptr, 0);
    m_removeParameterEvent.trigger(this, parameter.get());
    parameterRemovedCallback(parameter);
}

void Task::renumberParameters(std::size_t first) {
    for (std::size_t index = first; index < m_parameters.size(); ++index)
        m_parameters[index]->setTask(this, index);
}

} // namespace vyr
