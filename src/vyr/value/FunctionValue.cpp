#include <vyr/value/FunctionValue.h>

#include <vyr/device/CpuDevice.h>
#include <vyr/observer_ptr.h>
#include <vyr/task/UnresolvedTask.h>
#include <vyrData/Buffer.h>
#include <vyrData/DeviceBuffer.h>

#include "vyr/ScopedAssignment.h"
#include "vyr/object/KeepAlive.h"

namespace vyr {

FunctionValue::FunctionValue(const vyrData::AbstractFormat* format, const VyrString& expression)
    : AbstractValue(Name("FunctionValue(" + expression + ")"), format) {
    // A placeholder that failed is kept by the task system, and may be resolved after this value has gone.
    Task* function =
        UnresolvedTask::parse(expression, [self = observer_ptr<FunctionValue>(this)](UnresolvedTask* task) {
            if (self)
                self->injectFunctionInstance(task);
        });

    // Resolved at once, it holds the task already.
    if (!m_function)
        m_function = function;
}

FunctionValue::FunctionValue(const vyrData::AbstractType* type, const VyrString& expression)
    : FunctionValue(type ? type->getDefaultFormat() : nullptr, expression) {}

FunctionValue::~FunctionValue() {
    if (m_function) {
        m_function->setContext(nullptr);
        removeListeners();
    }
}

void FunctionValue::injectFunctionInstance(UnresolvedTask* unresolvedTask) {
    // The task joins the placeholder's context before the placeholder leaves it, so that the statistics keep the
    // context's node where it stands, instead of dropping it and making it anew at the end.
    const ref_ptr<Task> function = unresolvedTask->getInstance();
    function->setContext(getContext());
    unresolvedTask->setContext(nullptr);
    m_function = function;
    m_result = function->getParameter("result");
    addListeners();

    function->execute(true);

    // Twice, so that whoever listens hears of the result, whatever it held before.
    auto* result = dynamic_cast<ScalarParameter*>(function->getObject("result", ScalarParameter::ClassModel(), 0));
    if (!result)
        return;
    bind(result->getValue());
    unbind(true);
    bind(result->getValue());
}

void FunctionValue::addListeners() {
    for (Parameter* parameter : m_function->getParameters()) {
        if (parameter != m_result)
            parameter->getUpdateEvent().addCallback(&m_parameterListener);
    }
}

void FunctionValue::removeListeners() {
    for (Parameter* parameter : m_function->getParameters()) {
        if (parameter != m_result)
            parameter->getUpdateEvent().removeCallback(&m_parameterListener);
    }
}

void FunctionValue::setContext(Object* context) {
    AbstractValue::setContext(context);
    if (m_function)
        m_function->setContext(context);
}

void FunctionValue::rebind() {
    if (!getEnableRebind() || !m_function)
        return;
    const ref_ptr<Task> function = m_function;
    function->rebind();
}

void FunctionValue::bufferUpdateCallback(vyrData::Buffer* buffer) {
    buffer->getDeviceBuffer(CpuDevice::instance())->update();
    recompute();
}

void FunctionValue::parameterUpdateCallback(Parameter* /*parameter*/) {
    recompute();
}

void FunctionValue::valueUpdateCallback(AbstractValue* /*value*/) {
    recompute();
}

// On the calling thread, since the value is wanted at once. A result that comes back to its own arguments, through
// this value or others, is not worked out again while it is being committed: that would never end.
void FunctionValue::recompute() {
    if (!m_result || m_recomputing)
        return;
    const auto alive = keepAlive(this);
    const ScopedAssignment recomputing(m_recomputing, true);
    m_function->getDispatchJob()->getCallback()();
    m_result->commit();
}

} // namespace vyr
