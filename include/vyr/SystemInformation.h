#pragma once

#include <vyr/Singleton.h>

#include <cstdint>

namespace vyr {

/// What the library knows about the processors, as it was on first use.
class VYR_EXPORT SystemInformation : public Singleton {
public:
    static SystemInformation* instance();

    SystemInformation(const SystemInformation&) = default;
    SystemInformation& operator=(const SystemInformation&) = default;
    ~SystemInformation() override;

    /// How many processors this process may run on.
    [[nodiscard]] std::uint32_t getNumCpu() const { return m_numCpu; }

    /// The rate of the time-stamp counter in MHz, which does not follow the cores' clock up and down. 0 when unknown.
    [[nodiscard]] std::uint32_t getCpuFrequency() const { return m_cpuFrequency; }

    [[nodiscard]] std::string getClassName() const override;

protected:
    void shutdown() override;

private:
    SystemInformation();

    void readNumCpu();
    void readCpuFrequency();

    std::uint32_t m_numCpu = 0;
    std::uint32_t m_cpuFrequency = 0;
};

} // namespace vyr
