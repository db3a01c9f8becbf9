#include <vyr/task/Kernel.h>

#include <vyr/Initializer.h>
#include <vyr/object/Model.h>
#include <vyr/parameter/ArrayParameter.h>

namespace vyr {

namespace {

const InitializerRegistrator s_model(&Kernel::ClassModel);

} // namespace

Model* Kernel::ClassModel() {
    static Model* const s_classModel = createBuiltinModel("Kernel", Task::ClassModel());
    return s_classModel;
}

Kernel::Kernel(const Name& name, Device* device, const Callback& callback) : Task(name, callback, device) {
    setModel(ClassModel());
    setParallelDispatch(true);
    for (AbstractValue* value : {&m_numJobsPerThread, &m_minJobSize, &m_maxJobSize, &m_costPerElement})
        addObject(value);
}

Kernel::~Kernel() = default;

std::size_t Kernel::getNumWorkItems() const {
    return m_splittingParameter && m_splittingParameter->getBuffer() ? m_splittingParameter->getNumElements() : 0;
}

void Kernel::setSplittingParameter(ArrayParameter* parameter) {
    m_splittingParameter = parameter;
}

void Kernel::parameterAddedCallback(Parameter* parameter) {
    if (!m_splittingParameter)
        m_splittingParameter = dynamic_cast<ArrayParameter*>(parameter);
}

void Kernel::parameterRemovedCallback(Parameter* parameter) {
    if (parameter != m_splittingParameter)
        return;
    for (Parameter* remaining : getParameters()) {
        if (auto* array = dynamic_cast<ArrayParameter*>(remaining))
            return setSplittingParameter(array);
    }
}

} // namespace vyr
