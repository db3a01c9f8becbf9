// A buffer of 32 MiB sent to a second process round after round, which answers each once the rows have come: mirrored
// by the library, beside a plain copy through a loopback socket.
#include <vyr/Init.h>
#include <vyr/value/Value.h>
#include <vyrData/Buffer.h>
#include <vyrData/CpuBuffer.h>
#include <vyrData/format/AbstractFormat.h>
#include <vyrNet/HostDevice.h>
#include <vyrNet/TCPServerSocket.h>

#include "peer/Mirroring.h"
#include "support/Bench.h"

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace vyr::bench {
namespace {

using namespace mirroring;
using Clock = std::chrono::steady_clock;

const std::size_t ROWS = size(32u << 20, 1u << 20) / sizeof(double);

/// How long the benchmark waits for the second process at any step before it gives up.
constexpr auto PATIENCE = std::chrono::seconds(30);

/// The second process, which is ended when the benchmark is done with it.
class Peer {
public:
    Peer(const char* mode, std::uint16_t port) {
        std::string portText = std::to_string(port);
        char* arguments[] = {const_cast<char*>(VYR_BENCH_PEER), const_cast<char*>(mode), portText.data(), nullptr};
        if (posix_spawn(&m_pid, VYR_BENCH_PEER, nullptr, nullptr, arguments, environ) != 0)
            m_pid = -1;
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    ~Peer() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    [[nodiscard]] bool isRunning() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};

/// A host device of the benchmark's own, on a port that the system chooses, so that it meets no other program.
class BenchHost : public HostDevice {
public:
    BenchHost() : HostDevice("BenchHost", 0) { acceptConnection(); }

    [[nodiscard]] std::uint16_t port() const { return getServerSocket()->adr().port(); }

protected:
    ~BenchHost() override = default;
};

/// The rows of each round, for both sides: row i holds i, and the first and the last the round.
void stamp(double* rows, double round) {
    rows[0] = round;
    rows[ROWS - 1] = round;
}

/// Calls the step until it says that it is done; false when that takes longer than the patience.
bool keepAt(const std::function<bool()>& step) {
    const auto deadline = Clock::now() + PATIENCE;
    while (!step())
        if (Clock::now() > deadline)
            return false;
    return true;
}

/// What each side does in a round: sends the rows of the round, and returns the answer of the second process.
using Round = std::function<double(double)>;

void runRounds(benchmark::State& state, const Round& round) {
    double number = 0;
    for (auto _ : state) {
        ++number;
        const double answer = round(number);
        if (answer != number)
            return fail(state, "the second process answered round " + std::to_string(number) + " with " +
                                   std::to_string(answer));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(ROWS * sizeof(double)));
}

/// The buffer "Bench.rows" and the values "Bench.round" and "Bench.answer", which the second process binds. The
/// library must have been initialized.
class Mirrored {
public:
    Mirrored() {
        root()->addObject(m_place);
        m_place->addObject(m_round);
        m_place->addObject(m_answer);
        m_place->addObject(m_rows);
        m_rows->resize(ROWS, true);
        m_cpu = m_rows->getCpuBuffer();
        m_cpu->update();
        auto* rows = static_cast<double*>(m_cpu->ptr());
        for (std::size_t row = 0; row < ROWS; ++row)
            rows[row] = expectedRow(row);
        m_cpu->commit();
    }
    Mirrored(const Mirrored&) = delete;
    Mirrored& operator=(const Mirrored&) = delete;
    ~Mirrored() {
        root()->removeObject(m_host);
        root()->removeObject(m_place);
    }

    /// Whether the second process has bound both values and the buffer.
    bool connect() {
        return keepAt([this] {
            m_host->acceptConnection();
            m_host->transferMessages();
            const auto* device = m_host->getObjects().empty()
                                     ? nullptr
                                     : dynamic_cast<const vyrNet::Device*>(m_host->getObjects().front().get());
            return device && device->getNumBuffers() == 1 && device->getNumValues() == 2 &&
                   device->getNumQueuedMessages() == 0;
        });
    }

    /// As a user writes a buffer: resized to its rows, which are written and committed.
    double round(double number) {
        m_rows->resize(ROWS, true);
        m_cpu->update();
        stamp(static_cast<double*>(m_cpu->ptr()), number);
        m_cpu->commit();
        m_round->set(number);
        const bool answered = keepAt([this, number] {
            m_host->transferMessages();
            const double answer = m_answer->get();
            return answer == number || answer == WRONG || m_host->getNumRemoteDevices() == 0;
        });
        return answered ? m_answer->get() : WRONG;
    }

    [[nodiscard]] std::uint16_t port() const { return m_host->port(); }

private:
    const ref_ptr<Component> m_place = new Component("Bench");
    Value<double>* m_round = new Value<double>("round", 0);
    Value<double>* m_answer = new Value<double>("answer", 0);
    vyrData::Buffer* m_rows = new vyrData::Buffer("rows", vyrData::getFormat("Real:64bit"), nullptr);
    vyrData::CpuBuffer* m_cpu = nullptr;
    const ref_ptr<BenchHost> m_host = new BenchHost;
};

void mirrorOurs(benchmark::State& state) {
    vyrCore::init();
    Mirrored mirrored;
    const Peer peer("mirror", mirrored.port());
    if (!peer.isRunning() || !mirrored.connect())
        return fail(state, "the second process did not bind the buffer");
    runRounds(state, [&](double number) { return mirrored.round(number); });
}

/// Both ends of a loopback connection of plain sockets, which block.
class Copied {
public:
    Copied() {
        m_listening = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(m_listening, 1) == 0 &&
            ::getsockname(m_listening, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        for (std::size_t row = 0; row < ROWS; ++row)
            m_rows[row] = expectedRow(row);
    }
    Copied(const Copied&) = delete;
    Copied& operator=(const Copied&) = delete;
    ~Copied() {
        ::close(m_connection);
        ::close(m_listening);
    }

    bool connect() {
        m_connection = ::accept(m_listening, nullptr, nullptr);
        return m_connection >= 0;
    }

    /// The count of rows, then the rows; the answer comes back on the same connection.
    double round(double number) {
        stamp(m_rows.data(), number);
        const std::uint64_t count = ROWS;
        double answer = WRONG;
        if (!sendAll(m_connection, &count, sizeof count) ||
            !sendAll(m_connection, m_rows.data(), ROWS * sizeof(double)) ||
            !receiveAll(m_connection, &answer, sizeof answer))
            return WRONG;
        return answer;
    }

    [[nodiscard]] std::uint16_t port() const { return m_port; }

private:
    int m_listening = -1;
    int m_connection = -1;
    std::uint16_t m_port = 0;
    std::vector<double> m_rows = std::vector<double>(ROWS);
};

void mirrorRival(benchmark::State& state) {
    Copied copied;
    const Peer peer("copy", copied.port());
    if (!peer.isRunning() || !copied.connect())
        return fail(state, "the second process did not connect");
    runRounds(state, [&](double number) { return copied.round(number); });
}

const Comparison s_mirror("mirror", mirrorOurs, mirrorRival);

} // namespace
} // namespace vyr::bench
