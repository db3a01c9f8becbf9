// Plays the peer of a remote device over loopback: connects to a host device, sends the input, the peer's byte order
// first, and closes its side. The host side binds what it mirrors as it would for any peer, and what it sends back is
// read and dropped.

#include "PeerFixture.h"
#include "Quiet.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

/// Pumps before a peer that has closed its side must have been dropped: far more than its bytes can take.
constexpr int MAX_ROUNDS = 100000;

/// Bytes that go in one send, so that messages arrive in pieces too.
constexpr std::size_t CHUNK = 4096;

vyr::fuzz::FuzzHost* s_host = nullptr;
vyr::fuzz::PeerFixture* s_fixture = nullptr;

/// To the descriptor, since the standard streams are quiet.
[[noreturn]] void fail(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    std::abort();
}

int connectTo(std::uint16_t port) {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (descriptor < 0 || (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
                           errno != EINPROGRESS))
        fail("The fuzzer cannot connect to its host device");
    return descriptor;
}

void drain(int descriptor) {
    char block[65536];
    while (::recv(descriptor, block, sizeof block, MSG_DONTWAIT) > 0) {
    }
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
    const int peer = connectTo(s_host->port());
    for (int round = 0; !s_host->peer(); ++round) {
        if (round == MAX_ROUNDS)
            fail("The host device did not accept the fuzzer's connection");
        s_host->acceptConnection();
    }
    s_fixture->bindFrom(s_host->peer());

    std::size_t sent = 0;
    bool isClosed = false;
    for (int round = 0; s_host->peer(); ++round) {
        if (round == MAX_ROUNDS)
            fail("A peer that has closed its side of the connection is still connected");
        if (sent < size) {
            const ssize_t moved = ::send(peer, data + sent, std::min(CHUNK, size - sent), MSG_DONTWAIT | MSG_NOSIGNAL);
            sent += moved > 0 ? static_cast<std::size_t>(moved) : 0;
        } else if (!isClosed) {
            ::shutdown(peer, SHUT_WR);
            isClosed = true;
        }
        s_host->transferMessages();
        drain(peer);
    }
    ::close(peer);
    s_fixture->reset();
    return 0;
}
