// The second process of the mirror benchmark, which receives a buffer round after round and answers with the number
// of each round once its rows have come:
//
//   vyr_bench_peer mirror PORT   binds the buffer "Bench.rows" and the values "Bench.round" and "Bench.answer" of the
//                                benchmark's process
//   vyr_bench_peer copy PORT     reads rows from a plain socket, and answers on it
//
// It ends when the benchmark closes the connection.
#include <vyr/Init.h>
#include <vyr/value/Value.h>
#include <vyrData/Buffer.h>
#include <vyrData/CpuBuffer.h>
#include <vyrData/format/AbstractFormat.h>
#include <vyrNet/HostDevice.h>
#include <vyrNet/RemoteDevice.h>

#include "Mirroring.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace vyr::bench::mirroring;

int mirror(std::uint16_t port) {
    vyrCore::init();
    const vyr::ref_ptr<vyr::Component> place = new vyr::Component("Mirror");
    vyr::root()->addObject(place);
    auto* round = new vyr::Value<double>("round", 0, "@Bench.round");
    place->addObject(round);
    auto* answer = new vyr::Value<double>("answer", 0, "@Bench.answer");
    place->addObject(answer);
    auto* rows = new vyrData::Buffer("rows", vyrData::getFormat("Real:64bit"), nullptr);
    place->addObject(rows);

    const vyr::ref_ptr<vyrNet::Device> device = new vyrNet::Device("127.0.0.1", port);
    device->bindValue(round);
    device->bindValue(answer);
    device->bindBuffer(rows, "Bench.rows");
    vyrData::CpuBuffer* cpu = rows->getCpuBuffer();
    double answered = 0;
    while (device->getSocket()) {
        vyr::HostDevice::instance()->transferMessages();
        // The rows of a round may come after its number.
        cpu->update();
        const auto* received = static_cast<const double*>(cpu->ptr());
        const double asked = round->get();
        if (asked == answered || cpu->size() < 2 || received[0] != asked)
            continue;
        answered = asked;
        answer->set(isRound(received, cpu->size(), asked) ? asked : WRONG);
    }
    return EXIT_SUCCESS;
}

int copy(std::uint16_t port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return EXIT_FAILURE;
    std::uint64_t count = 0;
    std::vector<double> rows;
    while (receiveAll(socket, &count, sizeof count)) {
        rows.resize(count);
        if (!receiveAll(socket, rows.data(), count * sizeof(double)))
            break;
        const double answer = isRound(rows.data(), count, rows.empty() ? WRONG : rows[0]) ? rows[0] : WRONG;
        if (!sendAll(socket, &answer, sizeof answer))
            break;
    }
    ::close(socket);
    return EXIT_SUCCESS;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " mirror|copy PORT\n";
        return EXIT_FAILURE;
    }
    const auto port = static_cast<std::uint16_t>(std::stoi(argv[2]));
    return std::strcmp(argv[1], "mirror") == 0 ? mirror(port) : copy(port);
}
