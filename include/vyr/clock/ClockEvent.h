#pragma once

#include <vyr/Event.h>
#include <vyr/object/Component.h>
#include <vyr/task/TaskTrigger.h>
#include <vyr/value/Value.h>

#include <array>
#include <cstdint>

namespace vyr {

class Clock;

/// Something that happens at times of a clock: a list of callbacks that the clock calls when the event falls due.
///
///     Clock::Event* every = new Clock::Event([&] { report(); }, 0.5, 1.0); // after half a second, then each second
///     clock->addEvent(every);
///
/// The event first falls due "startDelay" seconds after Clock::addEvent(), and then every "interval" seconds; a
/// negative interval makes it fire once, after which the clock lets go of it. It fires in the frame that its time falls
/// into, but never in the frame that scheduled it, nor twice in one, so an interval shorter than the clock's step fires
/// in every frame. What a firing comes early or late by is made up for by the next interval. While "enabled" is false
/// it does not fire at all.
///
/// The clock holds the events it was given, as children. An event holds neither its clock nor its callbacks; the four
/// values are bindable children of its own.
class VYR_EXPORT ClockEvent : public Component, public Event, public TaskTrigger {
public:
    using Component::getName;

    explicit ClockEvent(const Name& name = "Event");

    /// Named "Event". The callback is copied, and is the first on the list. It repeats when the interval is not
    /// negative.
    ClockEvent(const Callback& callback, double startDelay, double interval);

    ClockEvent(const ClockEvent&) = delete;
    ClockEvent& operator=(const ClockEvent&) = delete;

    /// Builds an event from an element like a clock's "Event" child: "name", "startDelay", "interval", "repeating",
    /// "enabled".
    [[nodiscard]] static ClockEvent* load(TiXmlElement* element, Device* device);

    /// Each of the four attributes becomes the expression of its value: a literal, or "@" and a path to bind to.
    void configure(TiXmlElement* element) override;

    /// Null while no clock holds it.
    [[nodiscard]] Clock* getClock() const { return m_clock; }

    /// Its place among the clock's events; all bits set while no clock holds it.
    [[nodiscard]] std::uint64_t getIndex() const { return m_index; }

    [[nodiscard]] double getStartDelay() const { return m_startDelay->get(); }
    [[nodiscard]] double getInterval() const { return m_interval->get(); }

    /// Whether it fires more than once: the interval is not negative. The value "repeating" is not consulted.
    [[nodiscard]] bool isRepeating() const { return getInterval() >= 0.0; }
    [[nodiscard]] bool isEnabled() const { return m_enabled->get(); }

    /// A new start delay puts off the next firing to interval and remainder from now.
    void setStartDelay(double delay) { m_startDelay->set(delay); }

    /// Counts from the next firing on.
    void setInterval(double interval) { m_interval->set(interval); }
    void setRepeating(bool isRepeating) { m_repeating->set(isRepeating); }

    /// Switched on again, it next fires an interval from now.
    void setEnable(bool enable) { m_enabled->set(enable); }

    // An event has no state of its own to reset, start or stop; the clock schedules it. These do nothing.
    void reset() {}
    void start() {}
    void stop() {}

    /// Puts the task's "Pre" job on the list, so each firing runs the task on the clock's thread. The event does not
    /// notice when the task dies.
    void attachTask(Task* task) override;
    void detachTask(Task* task) override;

protected:
    ~ClockEvent() override;

private:
    friend Clock;

    /// Where it is in its clock's frame lists.
    enum class Place : std::uint8_t {
        NOWHERE,   ///< Detached, disabled, or firing just now.
        SCHEDULED, ///< In the list of its dispatch frame.
        DUE,       ///< Taken from that list with the rest of its frame, and waiting for its turn to fire.
    };

    void valueCallback(AbstractValue* value);

    /// In the order of the children.
    [[nodiscard]] std::array<AbstractValue*, 4> values() const;

    /// Seconds from the clock's present frame to the dispatch frame, in steps of that length.
    [[nodiscard]] double calculateTimeUntilDispatch(double timeStep) const;

    void setIndex(std::uint64_t index) { m_index = index; }

    ClockEvent* m_next = nullptr;
    std::uint64_t m_index = ~std::uint64_t(0);
    Clock* m_clock = nullptr;
    ref_ptr<Value<double>> m_startDelay;
    ref_ptr<Value<double>> m_interval;
    ref_ptr<Value<bool>> m_repeating;
    ref_ptr<Value<bool>> m_enabled;
    Callback m_callback;
    double m_remainder = 0.0; ///< Seconds that the last scheduling asked for beyond the frame it chose.
    std::uint64_t m_dispatchFrame = 0;
    Place m_place = Place::NOWHERE;
    const AbstractValue::UpdateCallback m_valueCallback = [this](AbstractValue* value) { valueCallback(value); };
};

} // namespace vyr
