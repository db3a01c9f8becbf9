#include <vyr/clock/Clock.h>

#include <vyr/Initializer.h>
#include <vyr/Logger.h>
#include <vyr/device/CpuDevice.h>
#include <vyr/object/Model.h>
#include <vyr/object/XmlError.h>
#include <vyr/object/XmlLoaderRegistrator.h>
#include <vyr/task/Task.h>

#include "vyr/object/Descriptions.h"
#include "vyr/object/KeepAlive.h"

#include <algorithm>

namespace vyr {

namespace {

const InitializerRegistrator s_model(&Clock::ClassModel);
const XmlLoaderRegistrator s_loader("Clock", &Clock::load);

constexpr double DEFAULT_FREQUENCY = 60.0;
constexpr std::uint64_t NOT_HELD = ~std::uint64_t(0);

/// A count of frames that no clock reaches.
constexpr double NEVER = 0x1p63;

/// The whole frames that `delay` seconds come to, at least one. A delay that no count of frames reaches is never.
std::uint64_t framesIn(double delay, double timeStep) {
    const double quotient = delay / timeStep;
    if (!(quotient >= 1.0))
        return 1;
    return static_cast<std::uint64_t>(std::min(quotient, NEVER));
}

} // namespace

/// The task whose run is a frame: the frame tasks of the clock and of its slaves run inside it, between its "Pre" and
/// its "Post". Their links are made for the frame, and taken away again after it. It holds the tasks from when they are
/// taken into the frame until it ends, since the events, which fire in between, may let go of one.
///
/// A tick that a callback makes runs a frame of its own inside the tick that fired the callback. It takes in its tasks
/// after those of the outer tick, and runs and drops only its own.
class Clock::FrameWrapper : public Task {
public:
    explicit FrameWrapper(const Clock& clock) : Task("FrameWrapper(" + clock.getPath() + ")", CpuDevice::instance()) {}

    void addTask(Task* task) { m_tasks.push_back(task); }

    /// Where the tasks of a frame that starts now begin.
    [[nodiscard]] std::size_t numTasks() const { return m_tasks.size(); }

    /// Runs the tasks from `first` on.
    void executeFrame(std::size_t first) {
        if (m_tasks.size() == first)
            return;
        for (std::size_t index = first; index < m_tasks.size(); ++index) {
            m_tasks[index]->getPreJob()->addDependency(getPreJob());
            getPostJob()->addDependency(m_tasks[index]->getPostJob());
        }
        const Unlinker unlinker{*this, first};
        execute(true);
    }

    /// Forgets the tasks, from `first` on, of a frame that will not run.
    void dropTasks(std::size_t first) {
        if (first == 0)
            m_tasks.clear(Container::ADAPTIVE_SHRINK);
        else
            m_tasks.resize(first);
    }

protected:
    ~FrameWrapper() override = default;

private:
    struct Unlinker {
        FrameWrapper& wrapper;
        std::size_t first;

        ~Unlinker() {
            for (std::size_t index = first; index < wrapper.m_tasks.size(); ++index) {
                wrapper.m_tasks[index]->getPreJob()->removeDependency(wrapper.getPreJob());
                wrapper.getPostJob()->removeDependency(wrapper.m_tasks[index]->getPostJob());
            }
            wrapper.dropTasks(first);
        }
    };

    Vector<ref_ptr<Task>> m_tasks;
};

Model* Clock::ClassModel() {
    static Model* const s_classModel = createBuiltinModel("Clock", Component::ClassModel());
    return s_classModel;
}

Clock::Clock(const Name& name, double frequency)
    : Component(name, ClassModel()), m_enable(new Value<bool>("enable", true)), m_time(new Value<double>("time", 0.0)),
      m_frequency(new Value<double>("frequency", frequency)),
      m_timeModulation(new Value<double>("timeModulation", 1.0)), m_timeStep(new Value<double>("timeStep", 0.0)),
      m_frame(new Value<std::uint64_t>("frame", 0)) {
    calculateTimestep();
    for (AbstractValue* value : ownValues())
        addObject(value);
    m_frequency->getUpdateEvent().addCallback(&m_timeStepCallback);
    m_timeModulation->getUpdateEvent().addCallback(&m_timeStepCallback);
}

// The values and events may live on elsewhere, and must not point back here.
Clock::~Clock() {
    m_frequency->getUpdateEvent().removeCallback(&m_timeStepCallback);
    m_timeModulation->getUpdateEvent().removeCallback(&m_timeStepCallback);
    for (Event* event : m_events) {
        event->m_clock = nullptr;
        event->m_index = NOT_HELD;
        event->m_place = Event::Place::NOWHERE;
    }
    removeAllObjects();
    if (m_master)
        m_master->removeSlave(this);
}

std::array<AbstractValue*, 6> Clock::ownValues() const {
    return {m_enable.get(), m_time.get(), m_timeStep.get(), m_frequency.get(), m_timeModulation.get(), m_frame.get()};
}

Clock* Clock::load(TiXmlElement* element, Device* /*device*/) {
    ref_ptr<Clock> clock =
        new Clock(requireAttribute(element, "name", "Must specify a name for the clock!"), DEFAULT_FREQUENCY);
    clock->configure(element);
    return clock.release();
}

void Clock::configure(TiXmlElement* element) {
    if (const char* path = element->Attribute("synchronize"))
        m_bindPath = Path(path);
    for (AbstractValue* value :
         std::array<AbstractValue*, 4>{m_time.get(), m_frequency.get(), m_timeModulation.get(), m_enable.get()}) {
        if (const char* expression = element->Attribute(value->getName().c_str()))
            value->setExpression(expression);
    }

    const auto own = ownValues();
    for (TiXmlElement* child : ChildElements(element, "Value")) {
        AbstractValue* value = nullptr;
        if (const char* instance = child->Attribute("instance")) {
            value = dynamic_cast<AbstractValue*>(getResource(Path(instance), AbstractValue::ClassModel()));
            if (!value)
                VYR_XML_ERROR(child, "No value with name '%s'!", instance);
        } else if (const char* name = child->Attribute("name")) {
            const auto named = std::find_if(
                own.begin(), own.end(), [&](const AbstractValue* candidate) { return candidate->getName() == name; });
            value = named != own.end() ? *named : nullptr;
        }
        if (!value)
            VYR_XML_ERROR(child, "Can not add new values to a clock!");
        value->configure(child);
    }

    for (TiXmlElement* child : ChildElements(element, "Event")) {
        const ref_ptr<Event> event = Event::load(child, getDevice());
        addEvent(event);
    }
}

void Clock::save(TiXmlElement* parent) const {
    TiXmlElement* element = appendElement(parent, "Clock");
    element->SetAttribute("name", getName().c_str());
    for (const AbstractValue* value :
         std::array<const AbstractValue*, 4>{m_time.get(), m_frequency.get(), m_enable.get(), m_timeModulation.get()})
        value->save(element);
}

void Clock::rebind() {
    if (!getEnableRebind())
        return;
    Component::rebind();
    if (m_master || m_bindPath.empty())
        return;
    if (auto* master = dynamic_cast<Clock*>(getAutoScopedResource(m_bindPath, ClassModel())))
        master->addSlave(this);
}

void Clock::bind(const Path& path) {
    m_bindPath = path;
    rebind();
}

void Clock::calculateTimestep() {
    m_timeStep->set((1.0 / getFrequency()) * getTimeModulation());
}

void Clock::setFrequency(double frequency) {
    if (m_slaveTrigger)
        m_slaveTrigger->setInterval(1.0 / frequency);
    const double oldTimeStep = getTimeStep();
    m_frequency->set(frequency);
    calculateTimestep();
    rebuild(oldTimeStep);
}

void Clock::setTimeStep(double timeStep) {
    setFrequency((1.0 / timeStep) * getTimeModulation());
}

// Scheduling

void Clock::schedule(Event* event, double delay) {
    // Time that has been owed for longer than a step is forgiven, or a short interval would pile it up for ever.
    const double wanted = delay > 0.0 ? delay : 0.0;
    const double timeStep = getTimeStep();
    const std::uint64_t numFrames = framesIn(wanted, timeStep);
    event->m_dispatchFrame = getFrame() + numFrames;
    event->m_remainder = wanted - static_cast<double>(numFrames) * timeStep;
    event->m_place = Event::Place::SCHEDULED;

    const auto entry = m_schedule.find(event->m_dispatchFrame);
    event->m_next = entry != m_schedule.end() ? entry->value : nullptr;
    if (entry != m_schedule.end())
        entry->value = event;
    else
        m_schedule.insert(event->m_dispatchFrame, event);
}

void Clock::unschedule(Event* event) {
    const Event::Place place = std::exchange(event->m_place, Event::Place::NOWHERE);
    Event** link = &m_dueEvents;
    if (place == Event::Place::SCHEDULED) {
        const auto entry = m_schedule.find(event->m_dispatchFrame);
        if (entry == m_schedule.end())
            return;
        link = &entry->value;
    } else if (place != Event::Place::DUE) {
        return;
    }
    while (*link && *link != event)
        link = &(*link)->m_next;
    if (*link)
        *link = event->m_next;
    event->m_next = nullptr;
}

void Clock::reschedule(Event* event) {
    unschedule(event);
    schedule(event, event->getInterval() + event->m_remainder);
}

void Clock::rebuild(double oldTimeStep) {
    m_schedule.clear(Container::KEEP_BUFFER);
    for (Event* event : m_events) {
        if (event->m_place == Event::Place::SCHEDULED)
            schedule(event, event->calculateTimeUntilDispatch(oldTimeStep));
    }
}

// Events

void Clock::addEvent(Event* event) {
    if (!event)
        return;
    const auto alive = keepAlive(event);
    if (event->m_clock)
        event->m_clock->removeEvent(event);

    event->m_clock = this;
    event->setIndex(m_events.size());
    m_events.push_back(event);
    addObject(event);
    if (event->m_clock == this && event->isEnabled() && event->m_place == Event::Place::NOWHERE)
        schedule(event, event->getStartDelay());
}

void Clock::removeEvent(Event* event) {
    if (!event || event->m_clock != this)
        return;
    forget(event);
    removeObject(event);
}

void Clock::forget(Event* event) {
    unschedule(event);
    event->m_clock = nullptr;
    const std::uint64_t index = std::exchange(event->m_index, NOT_HELD);
    m_events.eraseFast(index);
    if (index < m_events.size())
        m_events[index]->setIndex(index);
}

// A tick that a callback makes goes on to fire what the outer tick had left, so every due event is in one list.
void Clock::fireDueEvents() {
    const auto entry = m_schedule.find(getFrame());
    if (entry == m_schedule.end())
        return;
    Event* first = entry->value;
    m_schedule.erase(entry);
    if (!first)
        return;
    Event* last = first;
    for (Event* event = first; event; event = event->m_next) {
        event->m_place = Event::Place::DUE;
        last = event;
    }
    last->m_next = m_dueEvents;
    m_dueEvents = first;

    while (Event* event = m_dueEvents) {
        m_dueEvents = std::exchange(event->m_next, nullptr);
        event->m_place = Event::Place::NOWHERE;
        fire(event);
    }
}

void Clock::fire(Event* event) {
    const auto alive = keepAlive(event);
    try {
        event->trigger();
    } catch (...) {
        postponeDueEvents();
        afterFiring(event);
        throw;
    }
    afterFiring(event);
}

// Whatever the callbacks did to the event, it is scheduled again only if it is still this clock's, enabled, and not
// scheduled by them already.
void Clock::afterFiring(Event* event) {
    if (event->m_clock != this || event->m_place != Event::Place::NOWHERE)
        return;
    if (!event->isRepeating())
        removeEvent(event);
    else if (event->isEnabled())
        schedule(event, event->m_remainder + event->getInterval());
}

void Clock::postponeDueEvents() {
    Event* first = std::exchange(m_dueEvents, nullptr);
    if (!first)
        return;
    Event* last = first;
    for (Event* event = first; event; event = event->m_next) {
        event->m_place = Event::Place::SCHEDULED;
        event->m_dispatchFrame = getFrame() + 1;
        last = event;
    }
    const auto entry = m_schedule.find(getFrame() + 1);
    last->m_next = entry != m_schedule.end() ? entry->value : nullptr;
    if (entry != m_schedule.end())
        entry->value = first;
    else
        m_schedule.insert(getFrame() + 1, first);
}

// Slaves

void Clock::addSlave(Clock* slave) {
    if (!slave)
        return;
    for (const Clock* master = this; master; master = master->m_master) {
        if (master == slave) {
            VYR_ERROR() << getPath() << ": " << slave->getPath()
                        << " can not become a slave of this clock, which already follows it";
            return;
        }
    }
    const auto alive = keepAlive(this);
    if (slave->m_master)
        slave->m_master->removeSlave(slave);

    if (!slave->m_slaveTrigger) {
        slave->m_slaveTrigger = new Event([slave] { slave->slaveTick(); }, 0.0, 1.0 / slave->getFrequency());
        slave->m_slaveTrigger->setName("SlaveTrigger(" + slave->getPath() + ")");
    }
    slave->m_master = this;
    m_slaves.push_back(slave);
    addEvent(slave->m_slaveTrigger);
}

void Clock::removeSlave(Clock* slave) {
    if (!slave)
        return;
    removeEvent(slave->m_slaveTrigger);
    if (const auto entry = std::find(m_slaves.begin(), m_slaves.end(), slave); entry != m_slaves.end())
        m_slaves.erase(entry);
    // Another master goes on ticking it, and needs it to know its master.
    if (slave->m_master == this)
        slave->m_master = nullptr;
}

void Clock::slaveTick() {
    struct Borrowing {
        Clock& clock;
        ~Borrowing() { clock.m_masterWrapper = nullptr; }
    };
    // The tick may let go of this clock, which must outlive the borrowing.
    const auto alive = keepAlive(this);
    m_masterWrapper = m_master->currentFrameWrapper();
    const Borrowing borrowing{*this};
    tick(false);
}

Clock::FrameWrapper* Clock::currentFrameWrapper() const {
    return m_masterWrapper ? m_masterWrapper : m_frameWrapper.get();
}

// Ticking

void Clock::tick(bool /*unused*/, const Callback1<Clock*>& callback) {
    const auto alive = keepAlive(this);
    if (isEnabled()) {
        m_time->set(getTime() + getTimeStep());
        m_frame->set(getFrame() + 1);

        const bool runsItsOwnFrame = !m_masterWrapper;
        if (runsItsOwnFrame && !m_frameWrapper)
            m_frameWrapper = new FrameWrapper(*this);
        FrameWrapper& wrapper = *currentFrameWrapper();
        // Before the events fire, so that a task that their callbacks add runs from the next frame on. One that they
        // remove, or even let go of, still runs in this one: the wrapper holds it.
        const std::size_t first = wrapper.numTasks();
        try {
            collectFrameTasks(wrapper);
            fireDueEvents();
        } catch (...) {
            if (runsItsOwnFrame)
                wrapper.dropTasks(first);
            throw;
        }
        if (runsItsOwnFrame)
            wrapper.executeFrame(first);
    }
    if (callback)
        callback(this);
}

// A task that has died leaves the list, and the last one takes its place.
void Clock::collectFrameTasks(FrameWrapper& wrapper) {
    for (std::size_t index = 0; index < m_frameTasks.size();) {
        if (Task* task = m_frameTasks[index]) {
            wrapper.addTask(task);
            ++index;
        } else {
            m_frameTasks.eraseFast(index);
        }
    }
}

void Clock::stepTo(double time) {
    if (!(getTimeStep() > 0.0)) {
        VYR_ERROR() << getPath() << ": Can not step to " << time << " with a time step of " << getTimeStep();
        return;
    }
    struct Restorer {
        Clock& clock;
        bool wasEnabled;
        ~Restorer() { clock.setEnable(wasEnabled); }
    };
    const Restorer restorer{*this, isEnabled()};
    setEnable(true);
    while (time > getTime())
        tick(true);
}

void Clock::reset() {
    while (!m_events.empty())
        removeEvent(m_events.back());
    m_schedule.clear(Container::ADAPTIVE_SHRINK);
    m_time->set(0.0);
    m_frame->set(0);
    m_frameTasks.clear(Container::ADAPTIVE_SHRINK);
    m_frameJobs.clear(Container::ADAPTIVE_SHRINK);
}

// Frame tasks and jobs

void Clock::addFrameTask(Task* task) {
    m_frameTasks.push_back(task);
}

void Clock::removeFrameTask(Task* task) {
    removeFrameJob(task->getPreJob());
    const auto entry = std::find_if(m_frameTasks.begin(), m_frameTasks.end(),
                                    [task](const observer_ptr<Task>& observer) { return observer.get() == task; });
    if (entry != m_frameTasks.end())
        m_frameTasks.erase(entry);
}

void Clock::addFrameJob(Job* job) {
    m_frameJobs.push_back(job);
}

void Clock::removeFrameJob(Job* job) {
    if (const auto entry = std::find(m_frameJobs.begin(), m_frameJobs.end(), job); entry != m_frameJobs.end())
        m_frameJobs.erase(entry);
}

} // namespace vyr
