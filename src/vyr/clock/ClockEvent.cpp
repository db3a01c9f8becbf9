/*
 * Implements the event that a clock fires after a delay and, if it repeats, at intervals. Its
 * settings are values that report their changes to valueCallback(), which has the owning clock
 * schedule or unschedule the event. The clock keeps the event's frame, remainder and place in the
 * schedule up to date.
 */
#include <vyr/clock/Clock.h>

#include <vyr/Fatal.h>
#include <vyr/task/Task.h>

namespace vyr {

ClockEvent::ClockEvent(const Name& name)
    : Component(name), EventT(name), m_startDelay(new Value<double>("startDelay", 0.0)),
      m_interval(new Value<double>("interval", 0.0)), m_repeating(new Value<bool>("repeating", true)),
      m_enabled(new Value<bool>("enabled", true)) {
    for (AbstractValue* value : values()) {
        addObject(value);
        value->getUpdateEvent().addCallback(&m_valueCallback);
    }
}

ClockEvent::ClockEvent(const Callback& callback, double startDelay, double interval) : ClockEvent() {
    // No clock holds the event yet, so valueCallback() ignores these changes.
    m_startDelay->set(startDelay);
    m_interval->set(interval);
    // A negative interval makes an event that fires once, while 0.0 repeats on every frame, as the
    // clock schedules at least one frame ahead.
    m_repeating->set(interval >= 0.0);
    m_callback = callback;
    addCallback(&m_callback);
}

ClockEvent::~ClockEvent() {
    // The clock holds plain pointers to its events, in its list and its schedule, which would
    // dangle.
    if (m_clock)
        m_clock->forget(this);
    // The values may outlive the event and must not call back into it.
    for (AbstractValue* value : values())
        value->getUpdateEvent().removeCallback(&m_valueCallback);
}

ClockEvent* ClockEvent::load(TiXmlElement* element, Device* /*device*/) {
    const char* name = element->Attribute("name");
    // Held by a reference so that the event is freed if configure() throws; release() then passes
    // it to the caller.
    ref_ptr<ClockEvent> event = new ClockEvent(name ? name : "Event");
    event->configure(element);
    return event.release();
}

void ClockEvent::configure(TiXmlElement* element) {
    for (AbstractValue* value : values()) {
        if (const char* expression = element->Attribute(value->getName().c_str()))
            value->setExpression(expression);
    }
}

std::array<AbstractValue*, 4> ClockEvent::values() const {
    return {m_startDelay.get(), m_interval.get(), m_repeating.get(), m_enabled.get()};
}

void ClockEvent::attachTask(Task* task) {
    addCallback(&task->getPreJob()->getSelfCallback());
}

void ClockEvent::detachTask(Task* task) {
    removeCallback(&task->getPreJob()->getSelfCallback());
}

void ClockEvent::valueCallback(AbstractValue* value) {
    VYR_ASSERT(value == m_startDelay || value == m_interval || value == m_repeating || value == m_enabled,
               "A clock event heard of a value that is not its own");
    // Changes to the interval or to repeating match no case below: the clock reads them when it
    // next schedules the event.
    if (!m_clock)
        return;
    if (value == m_startDelay && isEnabled())
        m_clock->reschedule(this); // NOLINT(bugprone-branch-clone): as for an event that is switched on
    else if (value == m_enabled && !isEnabled())
        m_clock->unschedule(this);
    else if (value == m_enabled && m_place == Place::NOWHERE)
        m_clock->reschedule(this);
}

// Clock::rebuild() passes the old time step, which keeps the wait the same in seconds: 30 frames
// left at 0.5 are 15 seconds, or 60 frames at a new step of 0.25. The event needs a clock, and a
// dispatch frame that is not behind it, since the subtraction is unsigned.
double ClockEvent::calculateTimeUntilDispatch(double timeStep) const {
    return static_cast<double>(m_dispatchFrame - m_clock->getFrame()) * timeStep;
}

} // namespace vyr
