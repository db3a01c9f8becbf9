/*
 * Asks the platform layer for the processor count and the time stamp frequency in the constructor,
 * so both are sampled once per instance.
 */
#include <vyr/SystemInformation.h>

#include "platform/Processor.h"
#include "vyr/InstanceSlot.h"

namespace vyr {

namespace {

constinit InstanceSlot<SystemInformation> s_instance;

} // namespace

SystemInformation* SystemInformation::instance() {
    return s_instance.get([] { return new SystemInformation; });
}

SystemInformation::SystemInformation() {
    readNumCpu();
    readCpuFrequency();
}

SystemInformation::~SystemInformation() {
    s_instance.forget(this);
}

std::string SystemInformation::getClassName() const {
    return classNameOf(__PRETTY_FUNCTION__);
}

// The destructor tells the slot to forget the instance too, so the slot is told whichever of the
// two runs.
void SystemInformation::shutdown() {
    s_instance.forget(this);
}

void SystemInformation::readNumCpu() {
    m_numCpu = platform::numProcessors();
}

void SystemInformation::readCpuFrequency() {
    m_cpuFrequency = platform::timeStampFrequency();
}

} // namespace vyr
