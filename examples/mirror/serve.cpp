// Runs the particle demo in real time, and lets any process on the network mirror it on port 3333.
//
//     mirror-serve [--particles N] [--frames N]
//
// The scene is the demo's, Particles.Scene, found with its plug-ins through the search list, VYR_PLUGIN_PATH.
#include <vyr/Init.h>
#include <vyr/clock/Clock.h>
#include <vyr/object/Component.h>
#include <vyr/task/Task.h>
#include <vyr/value/AbstractValue.h>
#include <vyrNet/HostDevice.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    long long particles = 10'000;
    long long frames = 600;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        (option == "--frames" ? frames : particles) = std::stoll(argv[i + 1]);
    }

    vyrCore::init();
    const vyr::ref_ptr<vyr::Component> scene = vyr::Component::load("Particles.Scene");
    if (!scene) {
        std::cerr << "Particles.Scene was not found: is its folder in VYR_PLUGIN_PATH?\n";
        return EXIT_FAILURE;
    }
    // A peer finds what it binds by its path from the root: "Scene.clock.time", "Scene.particles.position".
    vyr::root()->addObject(scene);
    dynamic_cast<vyr::AbstractValue&>(*scene->getResource("count")).setExpression(std::to_string(particles));
    dynamic_cast<vyr::Task&>(*scene->getResource("scatter")).execute();
    auto& clock = dynamic_cast<vyr::Clock&>(*scene->getResource("clock"));

    // [serve]
    // Peers are let in and their messages moved only here, between the ticks.
    vyr::HostDevice* host = vyr::HostDevice::instance();
    host->acceptConnection();
    std::cout << "Serving " << particles << " particles on port " << host->getPort() << std::endl;
    auto next = std::chrono::steady_clock::now();
    for (long long frame = 0; frame < frames; ++frame) {
        clock.tick(true);
        host->acceptConnection();
        host->transferMessages();
        next += std::chrono::microseconds(1'000'000 / 60);
        std::this_thread::sleep_until(next);
    }
    // [/serve]
}
