// A million particles fall onto a floor and bounce.
//
//     particles [--particles N] [--frames N] [--threads N]
//
// The scene is a description, Particles/Scene.vyrComponent, and the work is done by two kernel plug-ins,
// Particles.Scatter and Particles.Integrate. Both are found through the search list, VYR_PLUGIN_PATH.
#include <vyr/Init.h>
#include <vyr/clock/Clock.h>
#include <vyr/object/Component.h>
#include <vyr/scheduler/Thread.h>
#include <vyr/statistics/Statistics.h>
#include <vyr/task/Task.h>
#include <vyr/value/AbstractValue.h>
#include <vyrIO/ArgumentParser.h>

#include <cstdlib>
#include <exception>
#include <iomanip>
#include <iostream>
#include <string>

namespace {

/// The number after the option, or the fallback when the option is not there.
long long option(vyrIO::ArgumentParser& arguments, const char* name, long long fallback) {
    const int index = arguments.find(name);
    if (index < 0)
        return fallback;
    arguments.read(name);
    if (static_cast<std::size_t>(index) + 1 < arguments.getNumArguments()) {
        vyrIO::ArgumentParser::Argument* value = arguments.getArgument(index + 1);
        value->setHandled(true);
        try {
            return std::stoll(value->getName());
        } catch (const std::exception&) {
        }
    }
    std::cerr << name << " needs a number\n";
    std::exit(EXIT_FAILURE);
}

template <typename T>
T* find(vyr::Component* scene, const char* path) {
    auto* object = dynamic_cast<T*>(scene->getResource(path));
    if (!object) {
        std::cerr << "The scene has no " << path << '\n';
        std::exit(EXIT_FAILURE);
    }
    return object;
}

} // namespace

int main(int argc, char** argv) {
    const vyr::ref_ptr<vyrIO::ArgumentParser> arguments = new vyrIO::ArgumentParser(argc, argv);
    const long long particles = option(*arguments, "--particles", 1'000'000);
    const long long frames = option(*arguments, "--frames", 300);
    const long long threads = option(*arguments, "--threads", -1);
    if (!arguments->reportUnreadArguments(std::cerr))
        return EXIT_FAILURE;

    vyrCore::init();
    vyr::setNumThreads(static_cast<int>(threads)); // -1: one for each processor
    vyr::Statistics::instance()->setEnable(true);  // before the tasks are made, so that they report

    // Loading makes the storage, the clock and the tasks, and binds them to each other by their paths.
    const vyr::ref_ptr<vyr::Component> scene = vyr::Component::load("Particles.Scene");
    if (!scene) {
        std::cerr << "Particles.Scene was not found: is its folder in VYR_PLUGIN_PATH?\n";
        return EXIT_FAILURE;
    }

    // The storage grows with the value that it follows, and the kernels with the storage.
    find<vyr::AbstractValue>(scene, "count")->setExpression(std::to_string(particles));
    find<vyr::Task>(scene, "scatter")->execute();

    // Each tick runs the tasks that the clock triggers: here "integrate".
    auto* clock = find<vyr::Clock>(scene, "clock");
    std::cout << particles << " particles on " << vyr::getNumThreads() << " threads\n";
    for (long long frame = 1; frame <= frames; ++frame) {
        clock->tick(true);
        if (frame % 30 == 0 || frame == frames)
            std::cout << "\rframe " << frame << " of " << frames << ", " << std::fixed << std::setprecision(2)
                      << clock->getTime() << " s simulated" << std::flush;
    }
    std::cout << "\n\n";
    vyr::Statistics::instance()->print(std::cout);
}
