#include <vyr/math/Vec.h>
#include <vyr/task/CpuKernel.h>
#include <vyr/task/TaskPlugin.h>

#include <cstdint>

// Puts particle i in a cell of a grid of 1000 by 1000, 2 to 10 metres over the ground, at rest but for a small push
// sideways. Where in its cell, how high and how hard it is pushed are drawn for each particle on its own, so that no
// two neighbours fall together and the rows of the grid do not show.
namespace {

using vyr::Vec3;

/// The numbers from 0 to 1 that particle i draws, the same on every run and on any thread.
struct Draws {
    explicit Draws(std::size_t i) : state(static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15u + 0x2545F4914F6CDD1Du) {}

    double next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1p-53;
    }

    std::uint64_t state;
};

class Scatter : public vyr::CpuKernel {
public:
    explicit Scatter(vyr::Device* /*device*/) : CpuKernel("scatter", [this](vyr::IndexRange rows) { place(rows); }) {
        addParameter(m_position);
        addParameter(m_velocity);
    }

private:
    void place(vyr::IndexRange rows) {
        auto* positions = static_cast<Vec3*>(m_position->ptr());
        auto* velocities = static_cast<Vec3*>(m_velocity->ptr());
        for (std::size_t row = rows.begin(); row != rows.end(); ++row) {
            Draws draws(row);
            const double x = (static_cast<double>(row % 1000) + draws.next()) * 0.01;
            const double z = (static_cast<double>(row / 1000) + draws.next()) * 0.01;
            positions[row] = Vec3(x, 2.0 + 8.0 * draws.next(), z);
            velocities[row] = Vec3(2.0 * draws.next() - 1.0, 0, 0);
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
