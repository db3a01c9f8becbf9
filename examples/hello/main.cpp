// Drops three balls, and prints where they are after each tick of the clock.
//
// The world is described in Hello/World.vyrComponent, its balls in Hello/Ball.vyrEntity, and the plug-in Hello.Fall
// moves them. All three are found through the search list, VYR_PLUGIN_PATH.
#include <vyr/Init.h>
#include <vyr/clock/Clock.h>
#include <vyr/object/Component.h>
#include <vyr/scheduler/Thread.h>
#include <vyrData/Buffer.h>
#include <vyrData/CpuBuffer.h>
#include <vyrData/entity/EntityStorage.h>

#include <cstdio>
#include <cstdlib>

int main() {
    vyrCore::init();
    vyr::setNumThreads(-1); // one for each processor

    // Loading makes the storage, the clock and the task, and binds them to each other by their paths.
    const vyr::ref_ptr<vyr::Component> world = vyr::Component::load("Hello.World");
    if (!world) {
        std::fputs("Hello.World was not found: is its folder in VYR_PLUGIN_PATH?\n", stderr);
        return EXIT_FAILURE;
    }
    auto& clock = dynamic_cast<vyr::Clock&>(*world->getResource("clock"));
    auto& balls = dynamic_cast<vyrData::EntityStorage&>(*world->getResource("balls"));

    for (int tick = 0; tick < 3; ++tick) {
        clock.tick(true); // runs "fall", which the clock triggers
        vyrData::CpuBuffer* heights = balls.getBuffer("height")->getCpuBuffer();
        heights->update(); // the kernel's rows, brought to this copy before it is read
        const double first = *static_cast<const double*>(heights->ptr());
        std::printf("%.1f s: %zu balls at %.4f m\n", clock.getTime(), balls.size(), first);
    }
}
