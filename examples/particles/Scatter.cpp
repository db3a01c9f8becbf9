#include <vyr/math/Vec.h>
#include <vyr/task/CpuKernel.h>
#include <vyr/task/TaskPlugin.h>

// Puts particle i at rest in a grid of 1000 by 1000 on the ground, 2 to 10 metres up, with a small push sideways.
namespace {

using vyr::Vec3;

class Scatter : public vyr::CpuKernel {
public:
    explicit Scatter(vyr::Device* /*device*/) : CpuKernel("scatter", [this](vyr::IndexRange rows) { place(rows); }) {
        addParameter(m_position);
        addParameter(m_velocity);
    }

private:
    static Vec3 start(std::size_t i) {
        const auto height = static_cast<double>(i * 7919 % 1000);
        return {static_cast<double>(i % 1000) * 0.01, 2.0 + height * 0.008, static_cast<double>(i / 1000) * 0.01};
    }

    void place(vyr::IndexRange rows) {
        auto* positions = static_cast<Vec3*>(m_position->ptr());
        auto* velocities = static_cast<Vec3*>(m_velocity->ptr());
        for (std::size_t row = rows.begin(); row != rows.end(); ++row) {
            positions[row] = start(row);
            velocities[row] = Vec3(static_cast<double>(row % 3) - 1.0, 0, 0);
        }
    }

    static vyr::ArrayParameter* array(const char* name) {
        return new vyr::ArrayParameter(name, vyrData::getFormat<Vec3>(), vyr::Parameter::WRITE, vyr::Path());
    }

    vyr::ArrayParameter* m_position = array("position");
    vyr::ArrayParameter* m_velocity = array("velocity");
};

vyr::TaskPlugin s_plugin("Particles.Scatter", vyr::Device::CPU);
vyr::TaskPluginImplementation<Scatter> s_scatter(&s_plugin, "default");

} // namespace
