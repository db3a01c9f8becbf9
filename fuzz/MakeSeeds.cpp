// Writes the seeds of the archive and peer fuzzers into a corpus folder, with the library's own writers:
//
//     fuzz_seeds fuzz/corpus
//
// The archives come from its output archives, and a peer's bytes are what one of its remote devices sends through a
// relay to a host device that has the fuzzer's fixture. The descriptions are written by hand.

#include <vyr/device/CpuDevice.h>
#include <vyrData/CpuBuffer.h>
#include <vyrData/format/AbstractFormat.h>
#include <vyrNet/TCPServerSocket.h>
#include <vyrNet/TCPSocket.h>
#include <vyrStream/XMLOutputArchive.h>

#include "PeerFixture.h"
#include "Quiet.h"
#include "Samples.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace vyr;
using fuzz::Holder;
using fuzz::Link;
using fuzz::Sample;

constexpr auto QUIET = std::chrono::milliseconds(200);
constexpr auto LONGEST = std::chrono::seconds(20);

/// Rounds within which a connection must have been made or dropped.
constexpr int MAX_ROUNDS = 1000000;

std::filesystem::path s_corpus;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(1);
}

void save(const std::string& target, const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(s_corpus / target);
    std::ofstream(s_corpus / target / name, std::ios::binary) << bytes;
    std::printf("%s/%s: %zu bytes\n", target.c_str(), name.c_str(), bytes.size());
}

using ArchiveWriter = std::function<void(vyrStream::OutputArchive&)>;

/// An archive of the form `Archive`, closed once `write` has filled it.
template <typename Archive>
std::string written(const ArchiveWriter& write) {
    std::ostringstream stream;
    {
        Archive archive(stream);
        archive.open("fuzz", 2, 0, 0, 0);
        write(archive);
        archive.close();
    }
    return stream.str();
}

/// Both forms of one archive: the binary one behind an even byte, the XML one behind an odd one.
void saveArchive(const std::string& name, const ArchiveWriter& write) {
    save("archive", name + ".bin", '\0' + written<vyrStream::OutputArchive>(write));
    save("archive", name + ".xml", '\1' + written<vyrStream::XMLOutputArchive>(write));
}

void writeArchives() {
    saveArchive("empty", [](vyrStream::OutputArchive&) {});
    saveArchive("sample", [](vyrStream::OutputArchive& archive) {
        const Sample sample;
        archive.writeObjectByRef(&sample);
        archive.writeObjectByRef(&sample);
        archive.writeObjectByRef(nullptr);
    });
    saveArchive("graph", [](vyrStream::OutputArchive& archive) {
        const ref_ptr<Holder> top = new Holder;
        const ref_ptr<Holder> child = new Holder;
        Link first;
        Link second;
        first.value = 1;
        first.next = &second;
        second.value = 2;
        second.next = &first;
        child->value = 3;
        child->links = {&first, nullptr};
        top->children = {child, child};
        top->links = {&second, &child->member, child.get()};
        top->next = top.get();
        top->member.text = "member";
        archive.writeObjectByRef(top.get());
        archive.writeObjectByRef(&first);
        archive.writeObjectByVal(second);
    });
}

/// Moves what has arrived from one socket, which does not block, to the other, and returns it.
std::string forward(vyrNet::TCPSocket& from, vyrNet::TCPSocket& to) {
    std::string moved;
    char block[65536];
    for (std::size_t got = 0; (got = from.recv(block, sizeof block)) > 0;) {
        moved.append(block, got);
        to.sendBlocking(block, static_cast<std::uint32_t>(got));
    }
    return moved;
}

/// A client of this process's, on the other side of a relay from the host device, through which its bytes are recorded.
class Relay {
public:
    Relay(fuzz::FuzzHost* host, fuzz::PeerFixture& fixture) : m_host(host) {
        {
            const ref_ptr<vyrNet::TCPServerSocket> listener = new vyrNet::TCPServerSocket(0, false);
            m_client = new vyrNet::Device("127.0.0.1", listener->adr().port());
            m_fromClient = listener->accept();
        }
        if (!m_fromClient)
            fail("The relay did not get its client");
        m_toHost = new vyrNet::TCPSocket(vyrNet::IPAddress(127, 0, 0, 1, host->port()), false);
        m_fromClient->setBlocking(false);
        m_toHost->setBlocking(false);
        for (int round = 0; !host->peer() && round < MAX_ROUNDS; ++round)
            host->acceptConnection();
        if (!host->peer())
            fail("The host device did not accept the relay");
        fixture.bindFrom(host->peer());
        pump();
    }

    ~Relay() {
        HostDevice::instance()->unregisterRemoteDevice(m_client.get());
        m_fromClient->close();
        m_toHost->close();
        // The next relay must find the host device without a peer.
        for (int round = 0; m_host->peer() && round < MAX_ROUNDS; ++round)
            m_host->transferMessages();
        if (m_host->peer())
            fail("The host device did not let the relay go");
    }

    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    vyrNet::Device* client() const { return m_client.get(); }

    /// Until nothing has crossed the relay for a while: on a busy machine the kernel may take its time to deliver.
    void pump() {
        const auto start = std::chrono::steady_clock::now();
        auto lastMove = start;
        while (std::chrono::steady_clock::now() - lastMove < QUIET &&
               std::chrono::steady_clock::now() - start < LONGEST) {
            HostDevice::instance()->transferMessages();
            const std::string sent = forward(*m_fromClient, *m_toHost);
            m_host->transferMessages();
            if (!sent.empty() || !forward(*m_toHost, *m_fromClient).empty())
                lastMove = std::chrono::steady_clock::now();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            m_sent += sent;
        }
    }

    [[nodiscard]] const std::string& sent() const { return m_sent; }

private:
    fuzz::FuzzHost* m_host;
    ref_ptr<vyrNet::Device> m_client;
    ref_ptr<vyrNet::TCPSocket> m_fromClient;
    ref_ptr<vyrNet::TCPSocket> m_toHost;
    std::string m_sent;
};

void resize(vyrData::Buffer* buffer, std::size_t rows) {
    buffer->resize(rows, true);
    vyrData::CpuBuffer* cpu = buffer->getCpuBuffer();
    cpu->update();
    for (std::size_t i = 0; i < rows; ++i)
        static_cast<double*>(cpu->ptr())[i] = 0.5 * static_cast<double>(i);
    cpu->commit();
}

void writePeers() {
    auto* host = new fuzz::FuzzHost;
    host->reference();
    fuzz::PeerFixture fixture;

    // The objects of the peer's side, which the fixture's bindings ask for.
    const ref_ptr<Component> side = new Component("Peer");
    root()->addObject(side.get());
    auto* rows = new vyrData::Buffer("rows", vyrData::getFormat("Real:64bit"), nullptr);
    auto* copy = new vyrData::Buffer("copy", vyrData::getFormat("Real:64bit"), nullptr);
    auto* heading = new Value<double>("heading", 1.25);
    auto* speed = new Value<double>("speed", 0.0);
    auto* count = new Value<int>("count", 0);
    auto* position = new Value<Vec3>("position");
    for (Object* object : std::initializer_list<Object*>{rows, copy, heading, speed, count, position})
        side->addObject(object);
    resize(rows, 4);

    {
        Relay relay(host, fixture);
        save("peer", "greeting", relay.sent());
    }
    std::string mirror;
    {
        Relay relay(host, fixture);
        relay.client()->bindBuffer(copy, "Fuzz.rows");
        relay.client()->addObject(new vyrNet::Device::Binding(relay.client(), "Peer.speed", "Fuzz.speed"));
        relay.client()->rebind();
        relay.pump();
        speed->set(7.0);
        heading->set(-2.0);
        resize(rows, 6);
        relay.pump();
        save("peer", "mirror", mirror = relay.sent());
    }
    {
        Relay relay(host, fixture);
        relay.client()->addObject(new vyrNet::Device::Binding(relay.client(), "Peer.count", "Fuzz.count"));
        relay.client()->addObject(new vyrNet::Device::Binding(relay.client(), "Peer.position", "Fuzz.position"));
        relay.client()->rebind();
        relay.pump();
        count->set(11);
        position->set(Vec3(-1.0, 0.0, 1.0e300));
        resize(rows, 0);
        relay.pump();
        save("peer", "values", relay.sent());
        // Both at once, the second from a peer that binds after the first.
        save("peer", "both", mirror + std::string(fuzz::SECOND_PEER) + relay.sent());
    }
    root()->removeObject(side.get());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        fail("Usage: fuzz_seeds <corpus folder>");
    s_corpus = argv[1];
    setenv("VYR_FUZZ_VERBOSE", "1", 0);
    vyr::fuzz::startQuietly();
    writeArchives();
    writePeers();
    return 0;
}
