// The second process of the mirroring test. It serves on port 3333, carries out the test's requests on its buffers,
// and ends when the test has gone.

#include <vyr/Init.h>
#include <vyr/value/Value.h>
#include <vyrData/Buffer.h>
#include <vyrData/CpuBuffer.h>
#include <vyrData/format/AbstractFormat.h>
#include <vyrNet/HostDevice.h>

#include "Mirroring.h"

#include <cstring>
#include <iostream>

namespace {

using namespace vyrNet::test::mirroring;

/// Waits for the test's connection in steps of this many milliseconds, this many times.
constexpr std::uint32_t WAIT_MILLISECONDS = 100;
// 3000 waits of at most 100 ms give up after about five minutes, so an abandoned peer does not
// hold the port forever.
constexpr int MAX_WAITS = 3000;

vyrData::Buffer* addBuffer(vyr::Component* owner, const char* name) {
    auto* buffer = new vyrData::Buffer(name, vyrData::getFormat("Real:64bit"), nullptr);
    owner->addObject(buffer);
    return buffer;
}

// Compares the bytes exactly, so the buffer must hold 64-bit reals. The sizes are compared first,
// which keeps memcmp() within both arrays.
bool holds(vyrData::Buffer* buffer, const std::vector<double>& rows) {
    vyrData::CpuBuffer* cpu = buffer->getCpuBuffer();
    cpu->update();
    return cpu->size() == rows.size() && std::memcmp(cpu->ptr(), rows.data(), rows.size() * sizeof(double)) == 0;
}

} // namespace

int main() {
    vyrCore::init();
    vyr::HostDevice* host = vyr::HostDevice::instance();
    const vyr::ref_ptr<vyr::Component> peer = new vyr::Component("Peer");
    vyr::root()->addObject(peer);
    auto* step = new vyr::Value<double>("step", 0);
    peer->addObject(step);
    vyrData::Buffer* rows = addBuffer(peer, "rows");
    vyrData::Buffer* huge = addBuffer(peer, "huge");
    vyrData::Buffer* back = addBuffer(peer, "back");

    for (int wait = 0; host->getNumRemoteDevices() == 0; ++wait) {
        if (wait == MAX_WAITS)
            return 1;
        host->acceptConnection();
        // Sleeps until a connection is pending or the time is up; the next round accepts it.
        const_cast<vyrNet::TCPServerSocket*>(host->getServerSocket())->select(WAIT_MILLISECONDS);
    }
    auto* test = dynamic_cast<vyrNet::Device*>(host->getObjects().front().get());
    // This reference keeps the socket object alive for the select() at the end of the loop, even
    // when transferMessages() has just dropped the device.
    const vyr::ref_ptr<vyrNet::TCPSocket> socket = test->getSocket();

    double done = 0;
    bool awaitsBack = false;
    const std::vector<double> hugeRows = countingUp(HUGE_ROWS, 1.0);
    const std::vector<double> expectedBack = countingUp(HUGE_ROWS, 3.0);
    while (host->getNumRemoteDevices() > 0) {
        host->transferMessages();
        const double request = step->get();
        // The same value is seen in many rounds and also carries this side's answers. Request 1
        // runs once, as it differs from done, and is answered with 1001, which is not below 1000
        // and so is passed over.
        if (request != done && request < ACKNOWLEDGED) {
            done = request;
            switch (static_cast<int>(request)) {
            case FILL:
                write(rows, countingUp(1000, 0.5));
                break;
            case GROW:
                write(rows, countingUp(5000, 2.0));
                break;
            case SHRINK:
                // Cuts the 5000 rows of GROW to 10; the test expects these to be the first ten,
                // unchanged.
                rows->resize(10, true);
                break;
            case BOTH_WAYS:
                write(huge, hugeRows);
                // Binding right after the large write lets the 64 MiB travel in both directions at
                // once. The answer has to wait until the test's rows are here.
                test->bindBuffer(back, "Test.huge");
                awaitsBack = true;
                break;
            default:
                std::cerr << "Unknown request " << request << '\n';
                return 1;
            }
            if (!awaitsBack)
                step->set(ACKNOWLEDGED + request);
        }
        // The cheap size check comes first, so the large comparison waits until the buffer has its
        // full number of rows. Only matching content leads to the answer 1004.
        if (awaitsBack && back->size() == HUGE_ROWS && holds(back, expectedBack)) {
            awaitsBack = false;
            step->set(ACKNOWLEDGED + BOTH_WAYS);
        }
        // Wakes for traffic on the connection, or after 100 ms to look again.
        socket->select(WAIT_MILLISECONDS);
    }
    return 0;
}
