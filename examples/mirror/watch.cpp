// Mirrors the clock and the particles of mirror-serve, and prints what arrives.
//
//     mirror-watch [--seconds N]
//
// All that it mirrors is named in Mirror/Watch.vyrComponent, found through the search list, VYR_PLUGIN_PATH. It ends
// when the server does, or after that many seconds.
#include <vyr/Init.h>
#include <vyr/math/Vec.h>
#include <vyr/object/Component.h>
#include <vyr/value/AbstractValue.h>
#include <vyrData/Buffer.h>
#include <vyrData/CpuBuffer.h>
#include <vyrNet/HostDevice.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    const double seconds = argc == 3 && std::string(argv[1]) == "--seconds" ? std::stod(argv[2]) : 30;

    vyrCore::init();
    // Loading connects, and binds.
    const vyr::ref_ptr<vyr::Component> watch = vyr::Component::load("Mirror.Watch");
    if (!watch) {
        std::cerr << "Mirror.Watch was not found, or could not connect\n";
        return EXIT_FAILURE;
    }
    const vyr::AbstractValue& time = *vyr::valueOf(watch->getResource("time"));
    auto& positions = dynamic_cast<vyrData::Buffer&>(*watch->getResource("positions"));

    vyr::HostDevice* host = vyr::HostDevice::instance();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    double shown = -1;
    while (host->getNumRemoteDevices() > 0 && std::chrono::steady_clock::now() < end) {
        host->transferMessages();
        // The mirrored buffer is on this side's CPU once it has been updated.
        vyrData::CpuBuffer* rows = positions.getCpuBuffer();
        rows->update();
        const double now = time.get<double>();
        if (now >= shown + 0.5 && rows->size() > 0) {
            const vyr::Vec3& first = *static_cast<const vyr::Vec3*>(rows->ptr());
            std::cout << "t = " << now << " s: " << rows->size() << " particles, the first at (" << first.x() << ", "
                      << first.y() << ", " << first.z() << ")" << std::endl;
            shown = now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return shown >= 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
