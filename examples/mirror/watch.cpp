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
#include <exception>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    const double seconds = argc == 3 && std::string(argv[1]) == "--seconds" ? std::stod(argv[2]) : 30;

    vyrCore::init();
    // Loading connects, and binds. The server may still be starting, so a refused connection is tried again for a
    // while.
    vyr::ref_ptr<vyr::Component> watch;
    for (int attempt = 1; !watch; ++attempt) {
        try {
            watch = vyr::Component::load("Mirror.Watch");
            if (!watch) {
                std::cerr << "Mirror.Watch was not found: is its folder in VYR_PLUGIN_PATH?\n";
                return EXIT_FAILURE;
            }
        } catch (const std::exception&) {
            if (attempt == 50) {
                std::cerr << "No server answered on port 3333\n";
                return EXIT_FAILURE;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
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
