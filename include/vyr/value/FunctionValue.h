#pragma once

#include <vyr/value/AbstractValue.h>

namespace vyrData {
class Buffer;
}

namespace vyr {

class Parameter;
class Task;
class UnresolvedTask;

/// The result of a function task, such as "Math.Mul(@count, 3)", which is worked out again each time an argument
/// changes. A value that is given such an expression is bound to one of these, and so keeps it alive; the function
/// value holds its task.
///
/// The call is a placeholder until its arguments can be found from where the value stands; then the task that serves
/// it takes its place and runs once. Its parameters are "arg", or "arg1", "arg2" and so on, and "result".
///
/// The arguments are recomputed on the thread that updates them, outside the job system: update those of one function
/// from one thread at a time.
class VYR_EXPORT FunctionValue : public AbstractValue {
public:
    /// The format may be null, and the result then gives it one.
    FunctionValue(const vyrData::AbstractFormat* format, const VyrString& expression);
    FunctionValue(const vyrData::AbstractType* type, const VyrString& expression);

    /// Takes the task that the placeholder has been resolved to, runs it and binds to its result.
    void injectFunctionInstance(UnresolvedTask* unresolvedTask);

    /// The placeholder until it is resolved, then the task that serves the call.
    [[nodiscard]] Task* getFunction() const { return m_function.get(); }

    /// The task's arguments are looked up from the same place.
    void setContext(Object* context) override;

    /// Rebinds the task's arguments. The function value has no path of its own.
    void rebind() override;

protected:
    ~FunctionValue() override;

private:
    void bufferUpdateCallback(vyrData::Buffer* buffer);
    void parameterUpdateCallback(Parameter* parameter);
    void valueUpdateCallback(AbstractValue* value);
    void recompute();

    void addListeners();
    void removeListeners();

    ref_ptr<Task> m_function;
    Callback1<vyrData::Buffer*> m_bufferListener = [this](vyrData::Buffer* buffer) { bufferUpdateCallback(buffer); };
    Callback1<Parameter*> m_parameterListener = [this](Parameter* parameter) { parameterUpdateCallback(parameter); };
    Callback1<AbstractValue*> m_valueListener = [this](AbstractValue* value) { valueUpdateCallback(value); };
    ref_ptr<Parameter> m_result;
    bool m_recomputing = false;
};

} // namespace vyr
