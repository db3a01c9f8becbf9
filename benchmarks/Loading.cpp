// Loading one description of 20,000 values, half of them bound to a value and half to a task that multiplies two,
// beside ten loads of one of 2,000: the time to load must grow with the size, not faster.
#include <vyr/Init.h>
#include <vyr/object/Component.h>
#include <vyr/value/AbstractValue.h>

#include "support/Bench.h"
#include "support/Descriptions.h"

#include <cstdint>
#include <exception>
#include <string>

namespace vyr::bench {
namespace {

const std::size_t LARGE = size(20'000, 2'000);
constexpr std::size_t NUM_SMALL = 10;
const std::size_t SMALL = LARGE / NUM_SMALL;

constexpr std::uint64_t BASE = 3;

/// "Bench.Scene<count>": a value "base", and for each i a value "copy<i>" bound to it and a value "twice<i>" that is
/// the product of it and 2.
std::string describeScene(std::size_t count) {
    const std::string name = "Scene" + std::to_string(count);
    std::string xml = "<Component name='" + name + "'>\n<Value name='base' type='UInt' value='3'/>\n";
    for (std::size_t i = 0; i < count / 2; ++i) {
        const std::string n = std::to_string(i);
        xml += "<Value name='copy" + n + "' type='UInt' value='@base'/>\n";
        xml += "<Value name='twice" + n + "' type='UInt' value='Math.Mul(@base, UInt(2))'/>\n";
    }
    Descriptions::instance().describe("Bench." + name, xml + "</Component>\n");
    return "Bench." + name;
}

std::uint64_t number(Component* scene, const std::string& path) {
    const auto* value = dynamic_cast<AbstractValue*>(scene->getResource(Path(path)));
    return value ? value->get<std::uint64_t>() : 0;
}

/// Loads the scene, and looks at the values of its last pair.
bool load(const std::string& path, std::size_t count) {
    try {
        const ref_ptr<Component> scene = Component::load(path);
        const std::string last = std::to_string(count / 2 - 1);
        return scene && number(scene, "copy" + last) == BASE && number(scene, "twice" + last) == 2 * BASE;
    } catch (const std::exception&) {
        return false;
    }
}

void loadOurs(benchmark::State& state) {
    vyrCore::init();
    const std::string path = describeScene(LARGE);
    for (auto _ : state)
        if (!load(path, LARGE))
            return fail(state, "the scene did not come out right");
}

void loadRival(benchmark::State& state) {
    vyrCore::init();
    const std::string path = describeScene(SMALL);
    for (auto _ : state)
        for (std::size_t k = 0; k < NUM_SMALL; ++k)
            if (!load(path, SMALL))
                return fail(state, "the scene did not come out right");
}

const Comparison s_load("load-growth", loadOurs, loadRival);

} // namespace
} // namespace vyr::bench
