// Mirroring between two processes. The peer serves on port 3333, so these tests take turns with any other that uses it.

#include <vyr/Init.h>
#include <vyr/value/Value.h>
#include <vyrData/Buffer.h>
#include <vyrData/CpuBuffer.h>
#include <vyrData/format/AbstractFormat.h>
#include <vyrNet/HostDevice.h>
#include <vyrNet/NetError.h>
#include <vyrNet/TCPServerSocket.h>

#include "../peer/Mirroring.h"

#include <gmock/gmock.h>

#include <cstring>
#include <functional>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace vyrNet::test {

namespace {

using namespace mirroring;

constexpr int MAX_ROUNDS = 1000000;
constexpr std::uint32_t WAIT_MILLISECONDS = 100;

/// The peer process, which is ended when the test leaves it running.
class PeerProcess {
public:
    PeerProcess() {
        char* arguments[] = {const_cast<char*>(VYR_TEST_PEER), nullptr};
        if (posix_spawn(&m_pid, VYR_TEST_PEER, nullptr, nullptr, arguments, environ) != 0)
            m_pid = -1;
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;
    ~PeerProcess() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    [[nodiscard]] bool isRunning() const { return m_pid > 0; }

    /// Its exit status, once it has ended.
    int wait() {
        int status = 0;
        waitpid(std::exchange(m_pid, -1), &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
};

/// Whether another program listens on the port already. CTest's lock makes the tests of one run take turns at it, but
/// not those of two runs on one machine; the peer would not start, and the test would talk to a stranger.
bool isPortTaken() {
    try {
        const vyr::ref_ptr<TCPServerSocket> probe = new TCPServerSocket(vyr::HostDevice::PORT, false);
        return false;
    } catch (const NetError&) {
        return true;
    }
}

/// Connects within a bound of tries, as the peer may still be starting.
vyr::ref_ptr<Device> connectToPeer() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        try {
            return new Device("127.0.0.1", vyr::HostDevice::PORT);
        } catch (const NetError&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(WAIT_MILLISECONDS));
        }
    }
    return nullptr;
}

vyrData::Buffer* addBuffer(vyr::Component* owner, const char* name, const char* format) {
    auto* buffer = new vyrData::Buffer(name, vyrData::getFormat(format), nullptr);
    owner->addObject(buffer);
    return buffer;
}

TEST(TwoProcesses, MirrorAValueBothWaysAndBuffersThroughEveryChange) {
    vyrCore::init();
    if (isPortTaken())
        GTEST_SKIP() << "Another program listens on port " << vyr::HostDevice::PORT;
    PeerProcess peer;
    ASSERT_TRUE(peer.isRunning());
    const vyr::ref_ptr<vyr::Component> place = new vyr::Component("Test");
    vyr::root()->addObject(place);
    auto* step = new vyr::Value<double>("step", -1, "@Peer.step");
    place->addObject(step);
    vyrData::Buffer* rows = addBuffer(place, "rows", "Real:32bit");
    vyrData::Buffer* huge = addBuffer(place, "huge", "Real:64bit");
    vyrData::Buffer* fromPeer = addBuffer(place, "fromPeer", "Real:64bit");
    huge->resize(HUGE_ROWS, true);
    vyrData::CpuBuffer* hugeRows = huge->getCpuBuffer();
    hugeRows->update();
    const std::vector<double> tripled = countingUp(HUGE_ROWS, 3.0);
    std::memcpy(hugeRows->ptr(), tripled.data(), HUGE_ROWS * sizeof(double));
    hugeRows->commit();

    const vyr::ref_ptr<Device> device = connectToPeer();
    ASSERT_NE(device, nullptr);
    device->bindValue(step);
    device->bindBuffer(rows, "Peer.rows");
    device->bindBuffer(fromPeer, "Peer.huge");
    const auto pumpUntil = [&](const std::function<bool()>& done) {
        for (int round = 0; round < MAX_ROUNDS && device->getSocket(); ++round) {
            if (done())
                return true;
            vyr::HostDevice::instance()->transferMessages();
            if (device->getNumQueuedMessages() == 0 && device->getSocket())
                device->getSocket()->select(WAIT_MILLISECONDS);
        }
        return done();
    };
    // The peer sends its content first.
    ASSERT_TRUE(pumpUntil([&] { return step->get() == 0; }));

    const auto carryOut = [&](Request request, const std::vector<double>& expected) {
        SCOPED_TRACE(request);
        step->set(request);
        EXPECT_TRUE(pumpUntil([&] { return step->get() == ACKNOWLEDGED + request && rowsOf(rows) == expected; }));
    };
    carryOut(FILL, countingUp(1000, 0.5));
    carryOut(GROW, countingUp(5000, 2.0));
    carryOut(SHRINK, countingUp(10, 2.0));

    // 64 MiB each way at once: the peer checks what it gets before it answers.
    step->set(BOTH_WAYS);
    EXPECT_TRUE(pumpUntil([&] { return step->get() == ACKNOWLEDGED + BOTH_WAYS; }));
    EXPECT_TRUE(pumpUntil([&] { return fromPeer->size() == HUGE_ROWS; }));
    EXPECT_EQ(rowsOf(fromPeer), countingUp(HUGE_ROWS, 1.0));

    vyr::HostDevice::instance()->unregisterRemoteDevice(device);
    EXPECT_EQ(peer.wait(), 0);
    vyr::root()->removeObject(place);
}

} // namespace

} // namespace vyrNet::test
