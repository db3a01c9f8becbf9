/*
 * Gives the network tests both ends of connections over 127.0.0.1. RawSocket owns a bare
 * descriptor and turns failed system calls into exceptions, while LoopbackTest pairs a TCPSocket
 * with the one that its listener accepts. The remaining helpers read /proc, and so need Linux, to
 * find a socket's descriptor by its ports and to tell whether a thread sleeps.
 */
#include "Loopback.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vyrNet::test {

namespace {

constexpr int MAX_WAITS = 100;

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The query is getsockname or getpeername, which share a signature. Descriptors that are no IPv4
// socket, or have no peer when asked for one, give 0, which lets descriptorOf try every open
// descriptor.
std::uint16_t portOf(int descriptor, decltype(getsockname) query) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (query(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET)
        return 0;
    return ntohs(address.sin_port);
}

int checked(int result, const char* what) {
    if (result < 0)
        throw std::runtime_error(std::string(what) + " failed: " + std::to_string(errno));
    return result;
}

} // namespace

RawSocket RawSocket::connectTo(std::uint16_t port) {
    // Owned before connecting, so that the descriptor is closed if the next check throws.
    RawSocket raw(checked(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), "socket"));
    const sockaddr_in address = loopback(port);
    checked(::connect(raw.m_descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address), "connect");
    return raw;
}

RawSocket RawSocket::datagram() {
    RawSocket raw(checked(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0), "socket"));
    // Port 0 lets the system choose a free one, which localPort() then tells.
    const sockaddr_in address = loopback(0);
    checked(bind(raw.m_descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address), "bind");
    return raw;
}

// The source is left with -1, so its destructor closes nothing.
RawSocket::RawSocket(RawSocket&& other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}

RawSocket::~RawSocket() {
    close();
}

std::uint16_t RawSocket::localPort() const {
    return portOf(m_descriptor, getsockname);
}

void RawSocket::sendAll(const std::string& bytes) const {
    // A send may take only part of the bytes, so the loop goes on from where it stopped.
    // MSG_NOSIGNAL makes a closed peer an error that throws, where SIGPIPE would end the process.
    for (std::size_t done = 0; done < bytes.size();)
        done += static_cast<std::size_t>(checked(
            static_cast<int>(::send(m_descriptor, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)), "send"));
}

std::string RawSocket::receiveExactly(std::size_t count) const {
    std::string bytes(count, '\0');
    for (std::size_t done = 0; done < count;) {
        const int received =
            checked(static_cast<int>(::recv(m_descriptor, bytes.data() + done, count - done, 0)), "recv");
        // Zero means that the peer has finished sending. Without this check the loop would spin
        // forever.
        if (received == 0)
            throw std::runtime_error("the connection closed early");
        done += static_cast<std::size_t>(received);
    }
    return bytes;
}

void RawSocket::reset() {
    // Lingering for zero seconds makes close drop unsent data and send a reset.
    const linger abrupt{1, 0};
    setsockopt(m_descriptor, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
    close();
}

void RawSocket::close() {
    // Forgetting the number makes a second close do nothing, as when the destructor follows
    // reset(). The system may have given that number to another file by then.
    if (m_descriptor >= 0)
        ::close(std::exchange(m_descriptor, -1));
}

int descriptorOf(std::uint16_t localPort, std::uint16_t peerPort) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int descriptor = std::stoi(entry.path().filename());
        // Both ends of a loopback connection can live in this process with their ports swapped,
        // and a listener shares its local port with the sockets it accepted. Only the pair of
        // ports tells them apart.
        if (portOf(descriptor, getsockname) == localPort && portOf(descriptor, getpeername) == peerPort)
            return descriptor;
    }
    return -1;
}

bool isSleeping(pid_t thread) {
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The thread's name stands in parentheses and may itself contain one, so the last is sought:
    // "12 (a) b) S 1" is sleeping. If the thread is gone the text is empty, which gives false.
    const std::size_t nameEnd = stat.rfind(')');
    return nameEnd != std::string::npos && stat.compare(nameEnd, 4, ") S ") == 0;
}

bool awaitSleep(pid_t thread) {
    // The bound counts polls, not time.
    for (int i = 0; i < 100000; ++i) {
        if (isSleeping(thread))
            return true;
        std::this_thread::yield();
    }
    return false;
}

vyr::ref_ptr<TCPSocket> LoopbackTest::acceptOne() {
    for (int i = 0; i < MAX_WAITS; ++i) {
        // With no connection pending this is null, and the loop waits in select before it tries
        // again.
        if (vyr::ref_ptr<TCPSocket> accepted = m_listener->accept())
            return accepted;
        m_listener->select(1000);
    }
    throw std::runtime_error("no connection came");
}

LoopbackTest::Connection LoopbackTest::connect(bool noDelay) {
    // The system completes the handshake from the listener's backlog, so connecting need not wait
    // for the accept that follows on this same thread.
    vyr::ref_ptr<TCPSocket> client = new TCPSocket(address(), noDelay);
    return {client, acceptOne()};
}

} // namespace vyrNet::test
