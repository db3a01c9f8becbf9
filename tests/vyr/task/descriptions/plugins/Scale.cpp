#include <vyr/task/CpuKernel.h>
#include <vyr/task/TaskPlugin.h>

#include <cstdint>

// A task plug-in that registers itself: "output" becomes "input" times a factor, in whichever type each implementation
// works in. The first implementation makes nothing, and so never fits.
namespace {

template <typename T>
class Scale : public vyr::CpuKernel {
public:
    explicit Scale(T factor) : CpuKernel("scale", [this] { scale(); }), m_factor(factor) {
        addParameter(m_input);
        addParameter(m_output);
    }

private:
    void scale() { *static_cast<T*>(m_output->ptr()) = *static_cast<const T*>(m_input->ptr()) * m_factor; }

    const T m_factor;
    vyr::ScalarParameter* m_input = new vyr::ScalarParameter("input", vyrData::getFormat<T>());
    vyr::ScalarParameter* m_output = new vyr::ScalarParameter("output", vyrData::getFormat<T>(), vyr::Parameter::WRITE);
};

template <typename T, int FACTOR>
class Implementation : public vyr::AbstractTaskPluginImplementation {
public:
    using AbstractTaskPluginImplementation::AbstractTaskPluginImplementation;

    vyr::Task* create(vyr::Device* /*device*/) override { return new Scale<T>(FACTOR); }
};

class Nothing : public vyr::AbstractTaskPluginImplementation {
public:
    using AbstractTaskPluginImplementation::AbstractTaskPluginImplementation;

    vyr::Task* create(vyr::Device* /*device*/) override { return nullptr; }
};

vyr::TaskPlugin s_plugin("Test.Tasks.Scale", vyr::Device::CPU);
Nothing s_nothing(&s_plugin, "nothing");
Implementation<double, 2> s_double(&s_plugin, "double");
Implementation<double, 3> s_triple(&s_plugin, "triple");
Implementation<std::int64_t, 2> s_whole(&s_plugin, "whole");

} // namespace
