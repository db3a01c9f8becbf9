// A million particles fall onto a floor and bounce, drawn in a window as they go.
//
//     particles [--particles N] [--frames N] [--threads N] [--picture FILE]
//
// The scene is a description, Particles/Scene.vyrComponent. The work is done by two kernel plug-ins, Particles.Scatter
// and Particles.Integrate, and the drawing by the kernel file Particles/Render.vyrKernel with its two shaders. All are
// found through the plug-in search list: first in the folders of VYR_PLUGIN_PATH, then in this example's folder and
// where its plug-ins were built. Where no window can be opened the scene runs all the same, and its rendering task does
// nothing. --picture saves the last frame as a PNG file.
#include <vyr/Init.h>
#include <vyr/clock/Clock.h>
#include <vyr/object/Component.h>
#include <vyr/scheduler/Thread.h>
#include <vyr/statistics/Statistics.h>
#include <vyr/task/Task.h>
#include <vyr/value/AbstractValue.h>
#include <vyrIO/ArgumentParser.h>
#include <vyrIO/Environment.h>

#include <cstdlib>
#include <exception>
#include <iomanip>
#include <iostream>
#include <optional>
#include <string>

#include "Window.h"

namespace {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;

/// The argument after the option, which is then handled, or nothing when the option is not there.
std::optional<std::string> text(vyrIO::ArgumentParser& arguments, const char* name) {
    const int index = arguments.find(name);
    if (index < 0)
        return std::nullopt;
    arguments.read(name);
    if (static_cast<std::size_t>(index) + 1 >= arguments.getNumArguments()) {
        std::cerr << name << " needs a value\n";
        std::exit(EXIT_FAILURE);
    }
    vyrIO::ArgumentParser::Argument* value = arguments.getArgument(index + 1);
    value->setHandled(true);
    return value->getName();
}

/// The number after the option, or the fallback when the option is not there.
long long option(vyrIO::ArgumentParser& arguments, const char* name, long long fallback) {
    const std::optional<std::string> value = text(arguments, name);
    if (!value)
        return fallback;
    try {
        return std::stoll(*value);
    } catch (const std::exception&) {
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
    const std::optional<std::string> picture = text(*arguments, "--picture");
    if (!arguments->reportUnreadArguments(std::cerr))
        return EXIT_FAILURE;

    vyrCore::init();
    vyrIO::FilePathContainer& search = vyrIO::Environment::instance()->getFilePath(vyrIO::Environment::PLUGIN);
    search.pushbackPath(PARTICLES_SCENE_FOLDER);
    search.pushbackPath(PARTICLES_PLUGIN_FOLDER);
    vyr::setNumThreads(static_cast<int>(threads)); // -1: one for each processor
    vyr::Statistics::instance()->setEnable(true);  // before the tasks are made, so that they report

    // The context must be current while the scene loads, or its rendering task does nothing.
    const Window window(WIDTH, HEIGHT, "vyrCore: particles");
    if (!window.isOpen())
        std::cerr << "No window could be opened, so nothing is drawn\n";

    // Loading makes the storage, the clock and the tasks, and binds them to each other by their paths.
    vyr::ref_ptr<vyr::Component> scene = vyr::Component::load("Particles.Scene");
    if (!scene) {
        std::cerr << "Particles.Scene was not found in " << PARTICLES_SCENE_FOLDER << " nor in VYR_PLUGIN_PATH\n";
        return EXIT_FAILURE;
    }

    // The storage grows with the value that it follows, and the kernels with the storage.
    find<vyr::AbstractValue>(scene, "count")->setExpression(std::to_string(particles));
    find<vyr::Task>(scene, "scatter")->execute();
    if (window.isOpen()) {
        const double aspect = static_cast<double>(window.width()) / window.height();
        find<vyr::AbstractValue>(scene, "aspect")->setExpression(std::to_string(aspect));
    }

    // Each tick runs the tasks that the clock triggers: "integrate", and then "render", which draws into the frame.
    auto* clock = find<vyr::Clock>(scene, "clock");
    std::cout << particles << " particles on " << vyr::getNumThreads() << " threads\n";
    for (long long frame = 1; frame <= frames && !window.isClosing(); ++frame) {
        if (window.isOpen())
            window.clear();
        clock->tick(true);
        if (frame % 30 == 0 || frame == frames)
            std::cout << "\rframe " << frame << " of " << frames << ", " << std::fixed << std::setprecision(2)
                      << clock->getTime() << " s simulated" << std::flush;
        if (!window.isOpen())
            continue;
        if (frame == frames && picture) {
            if (window.save(*picture))
                std::cout << "\nThe last frame is in " << *picture;
            else
                std::cerr << "\nCould not write " << *picture << '\n';
        }
        window.show();
    }
    std::cout << "\n\n";
    vyr::Statistics::instance()->print(std::cout);

    // The GL buffers go while their context is still there.
    scene = nullptr;
}
