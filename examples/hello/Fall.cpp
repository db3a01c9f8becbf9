#include <vyr/task/CpuKernel.h>
#include <vyr/task/TaskPlugin.h>

// The kernel of Hello.Fall: over one step of time, gravity changes each ball's speed, and the speed its height.
namespace {

// [kernel]
class Fall : public vyr::CpuKernel {
public:
    explicit Fall(vyr::Device* /*device*/) : CpuKernel("fall", [this](vyr::IndexRange rows) { step(rows); }) {
        // The first array is the one whose rows are shared out among the threads.
        addParameter(m_height);
        addParameter(m_speed);
        addParameter(m_timeStep);
        addParameter(m_gravity);
    }

private:
    /// Called for disjoint ranges of rows on several threads at once.
    void step(vyr::IndexRange rows) {
        auto* height = static_cast<double*>(m_height->ptr());
        auto* speed = static_cast<double*>(m_speed->ptr());
        const double dt = *static_cast<const double*>(m_timeStep->ptr());
        const double gravity = *static_cast<const double*>(m_gravity->ptr());
        for (std::size_t row = rows.begin(); row != rows.end(); ++row) {
            speed[row] += gravity * dt;
            height[row] += speed[row] * dt;
        }
    }

    // The task owns its parameters once they are added.
    vyr::ArrayParameter* m_height = column("height");
    vyr::ArrayParameter* m_speed = column("speed");
    vyr::ScalarParameter* m_timeStep = new vyr::ScalarParameter("timeStep", vyrData::getFormat<double>());
    vyr::ScalarParameter* m_gravity = new vyr::ScalarParameter("gravity", vyrData::getFormat<double>());

    static vyr::ArrayParameter* column(const char* name) {
        return new vyr::ArrayParameter(name, vyrData::getFormat<double>(), vyr::Parameter::READ_WRITE, vyr::Path());
    }
};
// [/kernel]

// [registration]
vyr::TaskPlugin s_plugin("Hello.Fall", vyr::Device::CPU);
vyr::TaskPluginImplementation<Fall> s_fall(&s_plugin, "default");
// [/registration]

} // namespace
