/*
 * Sends and receives datagrams over loopback and checks the errors of UDPSocket. A raw datagram
 * socket acts as the independent peer in the first test and occupies a port in the second. Unlike
 * TCP, each receive also fills in the sender's address, which is how a reply finds its way.
 */
#include <vyrNet/NetError.h>
#include <vyrNet/UDPSocket.h>

#include "Loopback.h"
#include "support/Descriptions.h"

#include <array>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace vyrNet {
namespace {

using test::RawSocket;
using vyr::ref_ptr;
using vyr::test::failureOf;

const IPAddress LOOPBACK(127, 0, 0, 1, 0);

IPAddress to(const RawSocket& peer) {
    return {LOOPBACK.host(), peer.localPort()};
}

TEST(UDPSocket, ExchangesDatagramsAndTellsTheSender) {
    const RawSocket peer = RawSocket::datagram();
    const ref_ptr<UDPSocket> socket = new UDPSocket;
    socket->open();
    EXPECT_EQ(socket->send("ping", 4, to(peer)), 4u);

    std::array<char, 16> bytes{};
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    // The sender socket was opened without a port, so the peer learns from this call where to send
    // its reply.
    ASSERT_EQ(recvfrom(peer.descriptor(), bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&sender), &length),
              4);
    EXPECT_EQ(std::string(bytes.data(), 4), "ping");
    ASSERT_EQ(sendto(peer.descriptor(), "a longer reply", 14, 0, reinterpret_cast<sockaddr*>(&sender), length), 14);

    IPAddress from;
    // One receive takes one datagram: of the 14 bytes sent, the 7 that fit are returned and the
    // rest are dropped.
    EXPECT_EQ(socket->recv(bytes.data(), 7, from), 7u);
    EXPECT_EQ(std::string(bytes.data(), 7), "a longe");
    EXPECT_EQ(from, to(peer));
}

TEST(UDPSocket, ListensOnTheGivenPort) {
    std::uint16_t port = 0;
    {
        // While the probe lives, its port is taken and opening must fail. The end of the block
        // frees the port for the socket below.
        const RawSocket probe = RawSocket::datagram();
        port = probe.localPort();
        const ref_ptr<UDPSocket> taken = new UDPSocket;
        EXPECT_EQ(failureOf([&] { taken->open(port); }), "UDPSocket::open(): could not bind to local port");
        EXPECT_FALSE(taken->isValid());
    }
    const ref_ptr<UDPSocket> socket = new UDPSocket;
    socket->open(port);
    EXPECT_EQ(failureOf([&] { socket->open(port); }), "UDPSocket::open(): the socket is already opened");

    const ref_ptr<UDPSocket> sender = new UDPSocket;
    sender->open();
    sender->send("x", 1, IPAddress(127, 0, 0, 1, port));
    char byte = 0;
    IPAddress from;
    EXPECT_EQ(socket->recv(&byte, 1, from), 1u);
    EXPECT_EQ(byte, 'x');
    EXPECT_EQ(from.string(), "127.0.0.1");
}

TEST(UDPSocket, ReportsFailedCalls) {
    const ref_ptr<UDPSocket> unopened = new UDPSocket;
    IPAddress from;
    char byte = 0;
    EXPECT_EQ(failureOf([&] { unopened->send(&byte, 1, LOOPBACK); }), "UDPSocket::send(): sendto() failed");
    EXPECT_EQ(failureOf([&] { unopened->recv(&byte, 1, from); }), "UDPSocket::recv(): recvfrom() failed");

    const ref_ptr<UDPSocket> empty = new UDPSocket;
    empty->open();
    empty->setBlocking(false);
    // An empty non-blocking UDP socket throws here, whereas TCPSocket::recv() returns 0 in the
    // same state.
    EXPECT_EQ(failureOf([&] { empty->recv(&byte, 1, from); }), "UDPSocket::recv(): recvfrom() failed");
}

} // namespace
} // namespace vyrNet
