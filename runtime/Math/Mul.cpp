#include <vyr/task/TaskPlugin.h>

#include <cstdint>

// The function "Math.Mul(a, b)" for whole numbers without a sign, which a buffer of k elements per entity uses to
// follow the size of its storage.
namespace {

class Mul : public vyr::Task {
public:
    explicit Mul(vyr::Device* device) : Task("Mul", device) {
        addParameter(m_first);
        addParameter(m_second);
        addParameter(m_result);
    }

protected:
    void run() override { *element(m_result) = *element(m_first) * *element(m_second); }

private:
    static std::uint64_t* element(const vyr::ScalarParameter* parameter) {
        return static_cast<std::uint64_t*>(parameter->ptr());
    }

    vyr::ScalarParameter* m_first = new vyr::ScalarParameter("arg1", vyrData::getFormat<std::uint64_t>());
    vyr::ScalarParameter* m_second = new vyr::ScalarParameter("arg2", vyrData::getFormat<std::uint64_t>());
    vyr::ScalarParameter* m_result =
        new vyr::ScalarParameter("result", vyrData::getFormat<std::uint64_t>(), vyr::Parameter::WRITE);
};

vyr::TaskPlugin s_plugin("Math.Mul", vyr::Device::CPU);
vyr::TaskPluginImplementation<Mul> s_unsigned(&s_plugin, "UInt");

} // namespace
