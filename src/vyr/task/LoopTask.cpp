#include <vyr/object/XmlLoaderRegistrator.h>
#include <vyr/task/LoopTask.h>

namespace vyr {

namespace {

const XmlLoaderRegistrator s_loader("Loop", &LoopTask::load);

} // namespace

LoopTask::LoopTask(const Name& name, Device* device)
    : Task(name, device), m_loopJob([this] { iterate(); }, Job::DEFAULT_COST) {
    m_loopJob.setTask(this);
    m_loopJob.setCleanUp([](Job& job) { static_cast<LoopTask*>(job.getTask())->leave(); });
    setJoinJob(&m_loopJob);
    getPostJob()->addDependency(&m_loopJob);
    addObject(&m_numIterations);
}

LoopTask::~LoopTask() {
    setJoinJob(getPostJob());
}

LoopTask* LoopTask::load(TiXmlElement* element, Device* device) {
    const char* name = element->Attribute("name");
    ref_ptr<LoopTask> loop = new LoopTask(name ? name : "", device);
    loop->configure(element);
    return loop.release();
}

void LoopTask::configure(TiXmlElement* element) {
    Task::configure(element);
    if (const char* count = element->Attribute("numIterations"))
        m_numIterations.setExpression(count);
}

// "Dispatch" waits for one parent: in the first iteration that is "Pre", and after it the loop job.
void LoopTask::iterate() {
    if (++m_numIterationsDone < getNumIterations() && !getSubtasks().empty())
        m_loopJob.m_children.front() = getDispatchJob();
    else
        leave();
}

void LoopTask::leave() {
    m_numRounds = std::exchange(m_numIterationsDone, 0);
    m_loopJob.m_children.front() = getPostJob();
}

} // namespace vyr
