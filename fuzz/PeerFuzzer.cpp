// Plays the peers of remote devices over loopback: connects to a host device, sends the input, the peer's byte order
// first, and closes its side. Where the input holds SECOND_PEER, what follows it is sent by a second peer at the same
// time, a piece of each in turn, so that what one peer does to a buffer meets what the other has bound. The host side
// binds what it mirrors from each peer as it would for any, and what it sends back is read and dropped.

#include "PeerFixture.h"
#include "Quiet.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

/// Pumps before a peer that has closed its side must have been dropped: far more than its bytes can take.
constexpr int MAX_ROUNDS = 100000;

/// Bytes that go in one send, so that messages arrive in pieces too.
constexpr std::size_t CHUNK = 4096;

using vyr::fuzz::SECOND_PEER;

vyr::fuzz::FuzzHost* s_host = nullptr;
vyr::fuzz::PeerFixture* s_fixture = nullptr;

/// To the descriptor, since the standard streams are quiet.
[[noreturn]] void fail(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    std::abort();
}

/// One connection of the fuzzer's, and what it has yet to send.
struct Peer {
    int descriptor = -1;
    std::string_view bytes;
    bool isClosed = false;

    /// Sends a piece, and closes its side once all has gone.
    void step() {
        if (!bytes.empty()) {
            const ssize_t moved =
                ::send(descriptor, bytes.data(), std::min(CHUNK, bytes.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
            bytes.remove_prefix(moved > 0 ? static_cast<std::size_t>(moved) : 0);
        } else if (!isClosed) {
            ::shutdown(descriptor, SHUT_WR);
            isClosed = true;
        }
    }

    void drain() const {
        char block[65536];
        while (::recv(descriptor, block, sizeof block, MSG_DONTWAIT) > 0) {
        }
    }
};

/// Connects, and binds from this side once the host device has accepted.
Peer join(std::string_view bytes) {
    Peer peer{::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0), bytes};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(s_host->port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (peer.descriptor < 0 ||
        (::connect(peer.descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
         errno != EINPROGRESS))
        fail("The fuzzer cannot connect to its host device");

    const std::size_t before = s_host->getNumRemoteDevices();
    for (int round = 0; s_host->getNumRemoteDevices() == before; ++round) {
        if (round == MAX_ROUNDS)
            fail("The host device did not accept the fuzzer's connection");
        s_host->acceptConnection();
    }
    s_fixture->bindFrom(s_host->peers().back());
    return peer;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    vyr::fuzz::startQuietly();
    // Never destroyed, as the host device holds sockets that must not go after the library's statics.
    s_host = new vyr::fuzz::FuzzHost;
    s_host->reference();
    s_fixture = new vyr::fuzz::PeerFixture;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find(SECOND_PEER);
    std::vector<Peer> peers = {join(input.substr(0, split))};
    if (split != std::string_view::npos)
        peers.push_back(join(input.substr(split + SECOND_PEER.size())));

    for (int round = 0; s_host->getNumRemoteDevices() > 0; ++round) {
        if (round == MAX_ROUNDS)
            fail("A peer that has closed its side of the connection is still connected");
        for (Peer& peer : peers)
            peer.step();
        s_host->transferMessages();
        for (const Peer& peer : peers)
            peer.drain();
    }
    for (const Peer& peer : peers)
        ::close(peer.descriptor);
    s_fixture->reset();
    return 0;
}
