#pragma once

#include <vyr/object/Component.h>
#include <vyr/parameter/ArrayParameter.h>
#include <vyr/parameter/PointerParameter.h>
#include <vyr/parameter/ScalarParameter.h>
#include <vyr/parameter/UnresolvedParameter.h>
#include <vyr/scheduler/Job.h>
#include <vyr/value/Value.h>

#include <iosfwd>

namespace vyr {

class TaskTimingReportHandle;

/// In milliseconds.
struct TaskTimings {
    float wallTime = 0;
    float computeCost = 0;
    float overheadTime = 0;
};

/// A node of the task graph: a piece of work, the subtasks that follow it, and the tasks that it must run after.
///
///     const ref_ptr<Task> step = new Task("step");
///     step->addSubtask(new Task("forces", [&] { applyForces(); }));
///     step->addSubtask(new Task("integrate", [&] { integrate(); }));
///     while (isRunning)
///         step->execute();
///
/// A task is three jobs in a row. "Pre" lets the parameters prepare, "Dispatch" does the work, and "Post" lets the
/// parameters commit and reports the timings. Subtasks and added jobs run between the last two, and a dependency links
/// one task's "Post" to another's "Pre". Nothing is rebuilt for a run, and nothing is allocated.
///
/// A task owns its subtasks and parameters, but not the tasks that it is linked to. Change a graph only while no part
/// of it runs, and keep it free of cycles.
class VYR_EXPORT Task : public Component {
public:
    using TaskEvent = Event1<Task*>;
    using ParameterEvent = EventT<Callback2<Task*, Parameter*>>;

    /// The parameters that a task description declares by name, which an implementation must have.
    using DeclaredParameters = HashTable<VyrString, ref_ptr<UnresolvedParameter>>;

    [[nodiscard]] static Model* ClassModel();

    /// Whether execute() runs everything on the calling thread, in the order in which it becomes ready.
    static void setSingleThreadMode(bool enable);
    [[nodiscard]] static bool getSingleThreadMode();

    /// Whether the tasks that are made from now on also measure their compute cost.
    static void setAccumulatePerformanceStatistics(bool enable);
    [[nodiscard]] static bool getAccumulatePerformanceStatistics();

    /// Its work is run().
    explicit Task(const Name& name, Device* device = nullptr);
    Task(const Name& name, const Callback& work, Device* device = nullptr);
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    // Running

    /// Runs the task, its subtasks and all that they make ready, with the calling thread taking part, and returns null.
    /// A subtask runs by itself, without the rest of its group. An earlier run of the task is waited for.
    ///
    /// When a job throws, what depends on it is left out, and the first exception is thrown from here once the rest is
    /// through. A job may execute other tasks, up to 64 deep. One that it is itself a part of is an Error, and so is
    /// one whose earlier run could never end while this thread waits for it.
    ///
    /// Asking it not to block ends the process.
    SyncTag* execute(bool blocking = true);

    /// Blocks until another thread has taken the task through its next "Post" job.
    virtual void wait();

    /// For kernels that a group drives. Here it ends the process.
    virtual void preDispatch();

    /// From the end of "Pre" to the end of "Post".
    [[nodiscard]] bool isRunning() const { return m_isRunning.load(std::memory_order_acquire); }

    /// Sets the value "enabled". A task that is off when its turn comes is passed over with its subtasks, and the order
    /// among the tasks around it holds. Unlike the graph, this may be changed by a task that runs before it.
    void setEnable(bool enable) { m_enabled.set(enable); }
    [[nodiscard]] bool isEnabled() const { return m_isEnabled.load(std::memory_order_relaxed); }

    /// The value behind setEnable(), which a description may bind to another.
    [[nodiscard]] Val<bool>& getEnabledValue() { return m_enabled; }
    [[nodiscard]] const Val<bool>& getEnabledValue() const { return m_enabled; }

    /// Pins the task and its subtasks to a thread. Null unpins them.
    void setTargetThread(Thread* thread);
    [[nodiscard]] Thread* getTargetThread() const { return m_dispatchJob.getTargetThread(); }

    /// The thread that last executed it.
    [[nodiscard]] Thread* getDispatchThread() const { return m_dispatchThread; }

    // These fire in "Pre" and in "Post", on whichever thread runs those.
    [[nodiscard]] TaskEvent& getStartEvent() { return m_startEvent; }
    [[nodiscard]] TaskEvent& getCompletionEvent() { return m_completionEvent; }

    // Subtasks

    /// Whether the subtasks that are added from now on run side by side, and not one after the other.
    void setParallelDispatch(bool isParallel) { m_hasParallelDispatch = isParallel; }
    [[nodiscard]] bool hasParallelDispatch() const { return m_hasParallelDispatch; }

    void addSubtask(Task* subtask);

    // These take over the other task's links on that side. The subtask must not be in a group yet.
    void addSubtaskAfter(Task* subtask, Task* after);
    void addSubtaskBefore(Task* subtask, Task* before);

    void addSubtaskBetween(Task* subtask, Task* first, Task* second);

    /// What ran before it still runs before what ran after it.
    void removeSubtask(Task* subtask);
    void removeAllSubtasks();

    // The same by name. A name that no subtask has makes them do nothing.
    void addSubtaskAfter(Task* subtask, const VyrString& after);
    void addSubtaskBefore(Task* subtask, const VyrString& before);
    void addSubtaskBetween(Task* subtask, const VyrString& first, const VyrString& second);
    void removeSubtask(const VyrString& name);

    /// Takes "name" or "name:implementation". Null when there is none.
    [[nodiscard]] Task* getSubtask(const VyrString& name, std::size_t index = 0);
    [[nodiscard]] const Vector<ref_ptr<Task>>& getSubtasks() const { return m_subtasks; }

    /// Its context, if that is a task.
    [[nodiscard]] Task* getGroup() const { return dynamic_cast<Task*>(getContext()); }

    /// Makes the subtasks run in the order of their list, and with `nested` their own subtasks too.
    void serialize(bool nested = false);

    /// Calls back with this task and all below it.
    void traverse(const Callback1<Task*>& callback, bool preOrder = true);
    using Component::traverse;

    /// Gives the other task this one's links, its paths and its place in the tree, but not its parameters.
    void replace(Task* other);

    // Dependencies

    /// Makes this task run after the other.
    void addDependency(Task* other) { addConnection(other, this); }
    void removeDependency(Task* other) { removeConnection(other, this); }

    /// Directly or not.
    [[nodiscard]] bool hasDependency(const Task* other) const;

    /// The tasks that this one runs directly after.
    [[nodiscard]] const VectorPOD<Task*>& getParents() const { return m_parents; }

    /// The tasks that run directly after this one.
    [[nodiscard]] const VectorPOD<Task*>& getChildren() const { return m_children; }

    // Paths, which each rebind looks up from the task outwards. One that finds nothing is tried again next time.

    /// Has the object at the path start the task: a clock in every frame, a clock event or a key when it fires.
    /// Any other object is kept, and starts nothing.
    void addTriggerPath(const Path& path);

    /// Makes the task at the path run after this one.
    void addResolvePath(const Path& path);

    /// Makes this task run after the one at the path.
    void addDependency(const Path& path);

    // These take several paths, separated by ";".
    void addTriggerPaths(const VyrString& paths);
    void addResolvePaths(const VyrString& paths);
    void addDependencies(const VyrString& paths);

    void rebind() override;

    // Descriptions

    /// Reads a task element: "name", "enable", "dispatch", "trigger", "resolve" and "depends"; then the parameters,
    /// the values, buffers, storages and tables, the subtasks and the "dependency" links between subtasks.
    void configure(TiXmlElement* element) override;
    using Component::configure;

    /// Whether the task has a parameter of the same name, kind and type for each one declared, and whatever else it
    /// requires is at hand. Nothing declared always fits.
    [[nodiscard]] bool matchParameters(const DeclaredParameters& declared) const;

    /// The loader of the tag "Task".
    [[nodiscard]] static Task* load(TiXmlElement* element, Device* device);

    /// Asks the TaskManager for the task of a dotted path. Null, with a Debug message, when there is none.
    [[nodiscard]] static Task* load(const VyrString& path, Device* device, const VyrString& implementation);
    [[nodiscard]] static Task* load(const VyrString& path, const VyrString& implementation, Device* device);

    // Parameters

    void addParameter(Parameter* parameter) { addParameter(parameter, m_parameters.size()); }
    void addParameter(Parameter* parameter, std::size_t index);
    void removeParameter(Parameter* parameter);
    void removeParameter(std::size_t index);

    [[nodiscard]] const Vector<ref_ptr<Parameter>>& getParameters() const { return m_parameters; }
    [[nodiscard]] Parameter* getParameter(std::size_t index) const { return m_parameters.at(index); }

    // Each is null when the task has no such parameter.
    [[nodiscard]] Parameter* getParameter(const VyrString& name) { return findChild<Parameter>(name); }
    [[nodiscard]] ScalarParameter* getScalarParameter(const VyrString& name) {
        return findChild<ScalarParameter>(name);
    }
    [[nodiscard]] ArrayParameter* getArrayParameter(const VyrString& name) { return findChild<ArrayParameter>(name); }
    [[nodiscard]] PointerParameter* getPointerParameter(const VyrString& name) {
        return findChild<PointerParameter>(name);
    }

    [[nodiscard]] ParameterEvent& getAddParameterEvent() { return m_addParameterEvent; }
    [[nodiscard]] ParameterEvent& getRemoveParameterEvent() { return m_removeParameterEvent; }

    // Jobs

    [[nodiscard]] Job* getPreJob() { return &m_preJob; }
    [[nodiscard]] Job* getDispatchJob() { return &m_dispatchJob; }
    [[nodiscard]] Job* getPostJob() { return &m_postJob; }

    /// Runs the job, which the task does not own, between "Dispatch" and "Post". The task's own work may call it.
    void addJob(Job* job);

    /// Takes the added jobs out, each with the two links that addJob() made; their other links stay. Afterwards
    /// "Post" waits for "Dispatch" and the subtasks alone. The flag has no effect.
    void removeAllJobs(bool /*unused*/ = true);

    // Timings, in milliseconds, of the last run and of all runs

    /// From the start of "Pre" to the end of "Post".
    [[nodiscard]] float getWallTime() const { return m_lastRun.wallTime; }

    /// What the threads spent on its work together. See setAccumulatePerformanceStatistics().
    [[nodiscard]] float getComputeCost() const { return m_lastRun.computeCost; }

    /// What "Pre" and "Post" took.
    [[nodiscard]] float getOverheadTime() const { return m_lastRun.overheadTime; }

    [[nodiscard]] float getAccumulatedWallTime() const { return m_allRuns.wallTime; }
    [[nodiscard]] float getAccumulatedComputeCost() const { return m_allRuns.computeCost; }
    [[nodiscard]] float getAccumulatedOverheadTime() const { return m_allRuns.overheadTime; }
    void resetAccumulationTimers(bool recursive = true);

    // Inspection

    /// Lists the parameters and the subtasks.
    void print() const;
    void print(std::ostream& stream) const;

    // Not supported: these end the process.
    void printBindings();
    void printBindings(std::ostream& stream);

    // These write files for Graphviz, and a Warning for a file that cannot be written.

    /// The subtasks and their dependencies.
    void writeTaskGraph(const VyrString& fileName);

    /// The jobs from "Pre" to "Post", with these labels.
    void writeJobGraph(const VyrString& fileName, const HashTable<Job*, VyrString>& names = {});

    /// One file for this task and for each task below or after it, which shows what runs after that one.
    void writeDotFile(const VyrString& folder);

    /// Not supported: it says so, and adds nothing.
    void save(TiXmlElement* parent) const override;
    void setContext(Object* context) override;

protected:
    /// Detaches it from its triggers and forgets what its paths found.
    void releaseTargets() override;
    void stopHoldingOwners() override;

    using Timings = TaskTimings;

    ~Task() override;

    /// The task's work, unless it was given a callback.
    virtual void run() {}

    virtual void parameterAddedCallback(Parameter* /*parameter*/) {}
    virtual void parameterRemovedCallback(Parameter* /*parameter*/) {}
    virtual void subtaskAddedCallback(Task* /*subtask*/) {}

    /// How often the subtasks run in one run of this task.
    [[nodiscard]] virtual std::uint64_t getNumRounds() const { return 1; }

    /// Measures the run that "Post" ends.
    virtual void recordTimings();

    /// The first half of that: the wall time, and the task's own overhead.
    void recordOwnTimings();

    /// Executes the task, and returns the timings of that very run.
    static Timings executeAndMeasure(Task& task);

    /// Makes these the compute cost and the overhead of the run that has just been recorded.
    void adoptCosts(float computeCost, float overheadTime);

    /// Has everything that follows "Dispatch" lead to this job instead, which is "Post" at first.
    void setJoinJob(Job* job);

    static void addConnection(Task* parent, Task* child);
    static void removeConnection(Task* parent, Task* child);

    /// Stores the paths of an element's "trigger", "resolve" and "depends".
    void readLinkPaths(TiXmlElement* element);

    [[nodiscard]] VyrString getDotFileName() const;
    void writeDotGraph(std::ofstream& file);
    void writeDot(std::ofstream& file, HashSet<Task*>& written);

private:
    friend class JobRunner;
    friend class TaskWait;
    friend class Worker;
    friend struct JobFilter;
    friend struct TaskFrame;

    /// What its jobs are taken up with.
    enum class Use : std::uint8_t { NONE, PART_OF_GRAPH, EXECUTED };

    /// A path, and what it found last. Neither a trigger nor an object that encloses the task is kept alive by it.
    struct PathBinding {
        enum Kind : std::uint32_t { DEPENDENCY = 0, RESOLVE = 1, TRIGGER = 2 };

        [[nodiscard]] Object* get() const { return held ? held.get() : enclosing.get(); }

        Path path;
        Kind kind;
        ref_ptr<Object> held;
        observer_ptr<Object> enclosing;
    };

    template <typename T>
    [[nodiscard]] T* findChild(const Name& name, std::size_t index = 0) {
        return dynamic_cast<T*>(getObject(name, T::ClassModel(), index));
    }

    void addPathBinding(const Path& path, PathBinding::Kind kind);
    void resolve(PathBinding& binding);
    void hold(PathBinding& binding, Object* object);
    void movePathBindingsTo(Task* other);
    void detachFromTriggers();
    void readChildren(TiXmlElement* element);

    void registerWithStatistics();
    void registerSubtask(Task* subtask, std::size_t index);
    void linkSubtask(Task* subtask);
    void unlinkSubtask(Task* subtask);
    void removeAllConnections();
    void renumberParameters(std::size_t first);

    /// Whether it is that task, or a subtask of it at any depth.
    [[nodiscard]] bool isPartOf(const Task* task) const;

    /// Whether none of the tasks below it is linked to anything outside it.
    [[nodiscard]] bool containsItsLinks() const;
    [[nodiscard]] bool linksStayWithin(const Task* group) const;

    void beginCallback();
    void endCallback();
    void endRun();
    void accumulateCosts();
    [[nodiscard]] Timings sumSubtaskCosts();
    [[nodiscard]] float sumJobTimes();

    Job m_preJob;
    Job m_dispatchJob;
    Job m_postJob;
    Job* m_joinJob = &m_postJob;

    // The state of a run.
    std::atomic<bool> m_isEnabled = true;
    std::atomic<bool> m_isRunning = false;
    std::atomic<Use> m_use = Use::NONE;
    std::atomic<int> m_numWaiting = 0; ///< Threads that want to execute it next.
    bool m_isSkipped = false;          ///< It is being passed over, and so must its subtasks be.
    bool m_hasParallelDispatch = false;
    const bool m_accumulatesCosts = getAccumulatePerformanceStatistics();
    std::atomic<std::uint32_t> m_runSignal = 0; ///< Counts the runs in steps of two. Bit 0 is set while someone waits.
    Task* m_owner = nullptr;                    ///< The task that it is a subtask of.
    Thread* m_dispatchThread = nullptr;
    Timer m_runTimer;
    Timer m_dispatchTimer;
    Timings m_lastRun;
    Timings m_allRuns;
    TaskTimingReportHandle* m_timingHandle = nullptr;
    Vector<ref_ptr<Parameter>> m_parameters;
    TaskEvent m_startEvent{"StartEvent"};
    TaskEvent m_completionEvent{"CompletionEvent"};

    VectorPOD<Task*> m_parents;
    VectorPOD<Task*> m_children;
    Vector<ref_ptr<Task>> m_subtasks;
    VectorPOD<const Job*> m_jobStack; ///< For sumJobTimes(), kept for its memory.
    ParameterEvent m_addParameterEvent{"AddParameterEvent"};
    ParameterEvent m_removeParameterEvent{"RemoveParameterEvent"};
    Vector<PathBinding> m_pathBindings;
    Val<bool> m_enabled{"enabled", true};
    const AbstractValue::UpdateCallback m_enableCallback = [this](AbstractValue*) {
        m_isEnabled.store(m_enabled.isValid() ? m_enabled.get() : isEnabled(), std::memory_order_relaxed);
    };
};

} // namespace vyr
