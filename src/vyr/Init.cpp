/*
 * Runs the queued initializers, highest priority first, on the first init() that finds a queue,
 * and then deletes the queue. shutdown() only sets a flag, after which init() warns and does
 * nothing else.
 */
#include <vyr/Init.h>

#include <vyr/Initializer.h>
#include <vyr/Logger.h>
#include <vyr/Timer.h>

#include <algorithm>
#include <utility>

namespace vyrCore {

namespace {

void runInitializers(std::vector<vyr::Initializer>& queue) {
    vyr::Logger::instance()->debug(vyr::VyrString::format("vyrCore(): Executing #%zu initializers", queue.size()));
    // Stable, so equal priorities run in the order of registration. Those that join during the
    // loop are not sorted in; they run at the end.
    std::stable_sort(queue.begin(), queue.end(), [](const auto& a, const auto& b) { return a.priority > b.priority; });

    // By index and by copy: an initializer that loads a plug-in makes the queue grow and move.
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const vyr::Initializer initializer = queue[i];
        if (initializer.name)
            VYR_DEBUG() << "vyrCore(): [" << i << "] Executing: " << initializer.name;
        initializer.callback();
    }
    VYR_DEBUG() << "vyrCore(): Done Executing #" << queue.size() << " initializers. ";
}

} // namespace

void init() {
    if (vyr::s_vyr_shutdown) {
        VYR_WARNING() << "vyrCore::init() called after vyrCore::shutdown(), any further usage of the Vyr API is "
                         "considered undefined behavior!";
        return;
    }

    vyr::resetStartTick();
    if (vyr::s_vyr_initialized || !vyr::s_vyr_initializers)
        return;

    // Set before the run, so an init() called from an initializer returns early instead of
    // starting the queue again.
    vyr::s_vyr_initialized = true;
    runInitializers(*vyr::s_vyr_initializers);
    delete std::exchange(vyr::s_vyr_initializers, nullptr);
}

void shutdown() {
    vyr::s_vyr_shutdown = true;
}

} // namespace vyrCore
