#pragma once

#include <vyr/HashTable.h>
#include <vyr/clock/ClockEvent.h>
#include <vyr/observer_ptr.h>

namespace vyr {

class Job;

/// Drives a simulation forward in fixed steps of time.
///
///     const ref_ptr<Clock> clock = new Clock("physics", 60.0);
///     clock->addFrameTask(step);                                  // runs in every frame
///     clock->addEvent(new Clock::Event([&] { save(); }, 1.0, 1.0)); // once a second
///     clock->stepForward(10.0);
///
/// Each tick adds "timeStep" to "time" and one to "frame", fires the events that fall due in the new frame, the most
/// recently scheduled first, and then runs the frame tasks that were listed before the events fired together in one
/// execution of a task graph. The step is (1 / "frequency") * "timeModulation". All six are values among the clock's
/// children, so others may bind to them.
///
/// A clock may be the slave of another one, its master: it then ticks inside the master's ticks at its own frequency,
/// and its frame tasks join the master's frame. A clock holds its master, but not its slaves.
///
/// A frame task must be free to start when the frame does: one that is a subtask of another, or that runs after a
/// task outside the frame, never becomes ready in it. The clock does not keep its frame tasks alive, except a frame
/// that has taken one in, until it ends.
///
/// A clock does not lock: one thread ticks it and changes it, and all the callbacks run on that thread. Frame tasks
/// run on the job pool, and must leave the clock alone meanwhile.
class VYR_EXPORT Clock : public Component, public TaskTrigger {
public:
    using Event = ClockEvent;

    [[nodiscard]] static Model* ClassModel();

    /// In ticks per second.
    Clock(const Name& name, double frequency);
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    /// The loader of the tag "Clock", at 60 ticks per second until the element says otherwise.
    [[nodiscard]] static Clock* load(TiXmlElement* element, Device* device);

    /// Reads "synchronize", the path of a master, and "time", "frequency", "timeModulation" and "enable" as the
    /// expressions of those values. A "Value" child configures one of the clock's values, named by its "name", or the
    /// value at its "instance"; an "Event" child is loaded and added.
    void configure(TiXmlElement* element) override;

    /// Appends a "Clock" element with the time, frequency, enable and time modulation, which load() reads back. The
    /// events are not saved.
    void save(TiXmlElement* parent) const override;

    /// Finds the master, unless it has one already.
    void rebind() override;

    /// The path of a master to be found, from this clock's contexts outwards.
    void bind(const Path& path);
    [[nodiscard]] const Path& getBindPath() const { return m_bindPath; }

    /// The master, or null.
    [[nodiscard]] Clock* getReference() const { return m_master.get(); }
    [[nodiscard]] const VectorPOD<Clock*>& getSlaves() const { return m_slaves; }

    [[nodiscard]] bool isEnabled() const { return m_enable->get(); }

    /// In seconds.
    [[nodiscard]] double getTime() const { return m_time->get(); }
    [[nodiscard]] double getFrequency() const { return m_frequency->get(); }
    [[nodiscard]] double getTimeModulation() const { return m_timeModulation->get(); }
    [[nodiscard]] double getTimeStep() const { return m_timeStep->get(); }

    /// The number of ticks taken.
    [[nodiscard]] std::uint64_t getFrame() const { return m_frame->get(); }

    // These end a binding of the value. A new time modulation changes the step, and leaves the events' frames alone.
    void setEnable(bool enable) { m_enable->set(enable); }
    void setTime(double time) { m_time->set(time); }
    void setTimeModulation(double modulation) { m_timeModulation->set(modulation); }

    /// Changes the step, and moves every scheduled event so that it still falls due after as many seconds. (Setting the
    /// value "frequency" itself changes the step but moves nothing.)
    void setFrequency(double frequency);

    /// By way of the frequency, at the present time modulation.
    void setTimeStep(double timeStep);

    /// Takes one step, and then calls the callback, which may be empty. A disabled clock only calls the callback. The
    /// flag has no effect.
    ///
    /// An event's callback or a frame task that throws ends the tick with its exception, once the frame's tasks have
    /// been let go of again. The time and frame have advanced by then. Events that were due and had not fired yet fire
    /// in the next tick.
    void tick(bool /*unused*/, const Callback1<Clock*>& callback = {});

    /// Ticks until the time is reached or passed, even while the clock is disabled. A step that is not positive is an
    /// Error, and takes no step.
    void stepTo(double time);
    void stepForward(double duration) { stepTo(getTime() + duration); }

    /// Lets go of every event, slave triggers included, empties the lists of frame tasks and frame jobs, and sets the
    /// time and the frame to 0. The slaves stay listed, but tick no more until they are added again.
    void reset();

    /// Takes in an event and schedules it "startDelay" from now, unless it is disabled. An event that another clock
    /// holds leaves that one first; one that this clock holds starts over. Null is ignored.
    void addEvent(Event* event);

    /// Lets go of an event that this clock holds, which may delete it. Any other changes nothing. A callback may remove
    /// any event, its own included, while it fires.
    void removeEvent(Event* event);

    /// Makes the other clock a slave of this one, from the next frame on. It leaves any master it had. A clock that
    /// would become a master of itself, directly or through others, is an Error.
    void addSlave(Clock* slave);

    /// The slave keeps its trigger for a later addSlave(). A clock that is the slave of another stays so. Null is
    /// ignored.
    void removeSlave(Clock* slave);

    /// Runs the task in every frame, from the next one on. A task added twice is still run once a frame.
    void addFrameTask(Task* task);

    /// Also takes its "Pre" job from the list of frame jobs. A frame that has taken the task in still runs it.
    void removeFrameTask(Task* task);

    // A list of jobs kept for the client. No tick runs it.
    void addFrameJob(Job* job);

    /// Removes the first occurrence.
    void removeFrameJob(Job* job);
    [[nodiscard]] const VectorPOD<Job*>& getFrameJobs() const { return m_frameJobs; }

    /// As frame tasks.
    void attachTask(Task* task) override { addFrameTask(task); }
    void detachTask(Task* task) override { removeFrameTask(task); }

protected:
    ~Clock() override;

private:
    friend Event;
    class FrameWrapper;

    /// In the order of the children.
    [[nodiscard]] std::array<AbstractValue*, 6> ownValues() const;

    void calculateTimestep();

    /// Puts the event into the list of the frame that `delay` seconds from now falls into, and never into this one.
    void schedule(Event* event, double delay);

    /// Takes it out of the list it is in, if any.
    void unschedule(Event* event);

    /// Schedules it anew at interval and remainder from now.
    void reschedule(Event* event);

    /// Schedules again what was scheduled, at as many seconds of the old step as it was due in.
    void rebuild(double oldTimeStep);

    void fireDueEvents();
    void fire(Event* event);
    void afterFiring(Event* event);

    /// After a callback has thrown: the events of the frame that have not fired yet wait for the next one.
    void postponeDueEvents();

    /// Takes the event out of the list of events, but not out of the children.
    void forget(Event* event);

    void collectFrameTasks(FrameWrapper& wrapper);
    [[nodiscard]] FrameWrapper* currentFrameWrapper() const;
    void slaveTick();

    ref_ptr<Value<bool>> m_enable;
    ref_ptr<Value<double>> m_time;
    ref_ptr<Value<double>> m_frequency;
    ref_ptr<Value<double>> m_timeModulation;
    ref_ptr<Value<double>> m_timeStep;
    ref_ptr<Value<std::uint64_t>> m_frame;
    const AbstractValue::UpdateCallback m_timeStepCallback = [this](AbstractValue*) { calculateTimestep(); };

    Path m_bindPath;
    ref_ptr<Clock> m_master;
    VectorPOD<Clock*> m_slaves;
    ref_ptr<Event> m_slaveTrigger; ///< The master's event that ticks this clock. Made when it first becomes a slave.

    HashTable<std::uint64_t, Event*> m_schedule; ///< The first event of each frame's list. A list may be empty.
    Event* m_dueEvents = nullptr;                ///< While a tick fires them: those of its frame still to fire.
    VectorPOD<Event*> m_events;

    Vector<observer_ptr<Task>> m_frameTasks;
    VectorPOD<Job*> m_frameJobs;
    ref_ptr<FrameWrapper> m_frameWrapper;    ///< Made at the first tick that runs a frame of its own.
    FrameWrapper* m_masterWrapper = nullptr; ///< During a slave tick: the frame that the tasks join.
};

} // namespace vyr
