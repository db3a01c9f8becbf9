#include <vyr/math/Vec.h>
#include <vyr/task/CpuKernel.h>
#include <vyr/task/TaskPlugin.h>

// One step of time for every particle: gravity changes the velocity, the velocity the position, and a particle that
// has gone through the floor is reflected off it and loses some of its speed.
//
// Each range of rows is worked on by one thread, and each row alone, so the result does not depend on how many
// threads there are.
namespace {

using vyr::Vec3;

class Integrate : public vyr::CpuKernel {
public:
    explicit Integrate(vyr::Device* /*device*/) : CpuKernel("integrate", [this](vyr::IndexRange rows) { step(rows); }) {
        // The first array is the one whose rows are shared out among the threads.
        addParameter(m_position);
        addParameter(m_velocity);
        for (vyr::ScalarParameter* parameter : {m_timeStep, m_gravity, m_floor, m_restitution})
            addParameter(parameter);
    }

private:
    static double real(const vyr::ScalarParameter* parameter) { return *static_cast<const double*>(parameter->ptr()); }

    void step(vyr::IndexRange rows) {
        auto* positions = static_cast<Vec3*>(m_position->ptr());
        auto* velocities = static_cast<Vec3*>(m_velocity->ptr());
        const double dt = real(m_timeStep);
        const double gravity = real(m_gravity);
        const double floor = real(m_floor);
        const double restitution = real(m_restitution);

        for (std::size_t row = rows.begin(); row != rows.end(); ++row) {
            Vec3& x = positions[row];
            Vec3& v = velocities[row];
            v.y() += gravity * dt;
            x += v * dt;
            if (x.y() < floor) {
                x.y() = 2 * floor - x.y();
                v.y() = -v.y() * restitution;
            }
        }
    }

    static vyr::ArrayParameter* array(const char* name) {
        return new vyr::ArrayParameter(name, vyrData::getFormat<Vec3>(), vyr::Parameter::READ_WRITE, vyr::Path());
    }

    static vyr::ScalarParameter* real(const char* name) {
        return new vyr::ScalarParameter(name, vyrData::getFormat<double>());
    }

    vyr::ArrayParameter* m_position = array("position");
    vyr::ArrayParameter* m_velocity = array("velocity");
    vyr::ScalarParameter* m_timeStep = real("timeStep");
    vyr::ScalarParameter* m_gravity = real("gravity");
    vyr::ScalarParameter* m_floor = real("floor");
    vyr::ScalarParameter* m_restitution = real("restitution");
};

vyr::TaskPlugin s_plugin("Particles.Integrate", vyr::Device::CPU);
vyr::TaskPluginImplementation<Integrate> s_integrate(&s_plugin, "default");

} // namespace
