#include <vyr/math/Vec.h>
#include <vyr/task/CpuKernel.h>
#include <vyr/task/TaskPlugin.h>

#include <cstdint>

// Puts each row's point at the centre of a pixel of a 64 by 64 frame: row r in column r % 64 and row r / 64, the rows
// moved up by "shift" and wrapped around at the top.
namespace {

constexpr std::uint64_t SIZE = 64;

class Spread : public vyr::CpuKernel {
public:
    explicit Spread(vyr::Device* /*device*/) : CpuKernel("spread", [this](vyr::IndexRange rows) { spread(rows); }) {
        addParameter(m_position);
        addParameter(m_shift);
    }

private:
    static double centre(std::uint64_t pixel) { return (2.0 * static_cast<double>(pixel) + 1) / SIZE - 1; }

    void spread(vyr::IndexRange rows) {
        auto* positions = static_cast<vyr::Vec3*>(m_position->ptr());
        const std::uint64_t shift = *static_cast<const std::uint64_t*>(m_shift->ptr());
        for (std::size_t row = rows.begin(); row != rows.end(); ++row)
            positions[row] = vyr::Vec3(centre(row % SIZE), centre((row / SIZE + shift) % SIZE), 0);
    }

    vyr::ArrayParameter* m_position =
        new vyr::ArrayParameter("position", vyrData::getFormat<vyr::Vec3>(), vyr::Parameter::WRITE, vyr::Path());
    vyr::ScalarParameter* m_shift = new vyr::ScalarParameter("shift", vyrData::getFormat<std::uint64_t>());
};

vyr::TaskPlugin s_plugin("Drawing.Spread", vyr::Device::CPU);
vyr::TaskPluginImplementation<Spread> s_spread(&s_plugin, "default");

} // namespace
