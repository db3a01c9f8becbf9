#pragma once

#include <vyr/task/Task.h>

namespace vyr {

/// Stands in the task graph for a task that a description names by a dotted source, until the parameters that it
/// declares have been bound. Then the TaskManager makes the real task, which takes over the parameters, the name, the
/// switch "enabled", the links, the paths and the triggers, and the placeholder's place in the graph.
///
///     <Task source="Physics.Integrate" name="integrate" trigger="@clock">
///         <Parameter.Array instance="positions" bind="@particles.position"/>
///     </Task>
///
/// Once it has handed over, the placeholder lives on until the next request to the TaskManager, since it is still
/// running its parameter's callback then. A placeholder that is left over when its graph runs ends the process, with
/// a report of its parameters.
class VYR_EXPORT UnresolvedTask : public Task {
public:
    using InstantiatedCallback = Callback1<UnresolvedTask*>;

    [[nodiscard]] static Model* ClassModel();

    UnresolvedTask(const VyrString& name, Device* device, const VyrString& path, const VyrString& scope,
                   const InstantiatedCallback& instantiatedCallback);

    /// The loader of the tag "Task". Without a "source" it builds a plain task, or with a "proxy" a ProxyTask. With a
    /// source it builds a placeholder, and returns the real task instead when that could be made at once.
    [[nodiscard]] static Task* load(TiXmlElement* element, Device* device);

    /// The placeholder for a call such as "Math.Mul(@a, 2)", which declares one parameter for each argument: "arg"
    /// for one, "arg1", "arg2" and so on for more. The callback hears of the instance instead of it taking the
    /// placeholder's place. Returns the instance when it could be made at once.
    [[nodiscard]] static Task* parse(const VyrString& text, const InstantiatedCallback& callback);

    /// Null until it has been resolved.
    [[nodiscard]] Task* getInstance() const { return m_instance.get(); }

    [[nodiscard]] const VyrString& getSourcePath() const { return m_path; }
    [[nodiscard]] const DeclaredParameters& getDeclaredParameters() const { return m_declaredParameters; }

    /// Declares the parameters of the "Parameter." children that name an "instance", takes the others along for the
    /// task, reads "trigger", "resolve", "depends", "enable" and "device", and tries to resolve.
    void configure(TiXmlElement* element) override;
    using Task::configure;

    /// Lets the placeholders that have been resolved die, unless someone else holds them.
    static void deleteAllConfiguredProxies();

protected:
    ~UnresolvedTask() override;

    /// Reports the placeholder and ends the process.
    void run() override;

private:
    friend class UnresolvedTaskCleanUp;

    static void releaseRetained();

    void configure(const VyrString& text);
    static void splitParameters(const VyrString& text, Vector<VyrString>& arguments);
    void addProxyParameter(UnresolvedParameter* parameter);

    /// Resolves once every declared parameter that is required is valid.
    void valueUpdateCallback(Parameter* parameter);
    void instantiateProxy();
    void tryPlugin();
    void tryTask();
    void tryInstanciateTask(TiXmlElement* element);
    void configureInstance();
    void retain();
    static void injectInstance(UnresolvedTask* task);

    DeclaredParameters m_declaredParameters;
    VyrString m_scope;
    VyrString m_path;
    ref_ptr<Task> m_instance;
    VyrString m_name;
    VyrString m_implementation;
    Callback1<Parameter*> m_updateCallback = [this](Parameter* parameter) { valueUpdateCallback(parameter); };
    Vector<ref_ptr<Parameter>> m_plainParameters;
    InstantiatedCallback m_instantiatedCallback;
    ref_ptr<UnresolvedTask> m_nextRetained;
    bool m_isRetained = false;
    bool m_hasEnableExpression = false;
};

} // namespace vyr
