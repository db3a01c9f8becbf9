/*
 * Checks which sockets a SocketSet accepts and what polling it reports. Each test gets an empty
 * set beside the listener of the loopback fixture. The membership tests use UDP sockets that are
 * never opened, while the polling test uses connected TCP pairs. Polling leaves its findings in
 * the member sockets, so that test asks the sockets themselves which of them are ready.
 */
#include <vyrNet/NetError.h>
#include <vyrNet/SocketSet.h>
#include <vyrNet/UDPSocket.h>

#include "Loopback.h"
#include "support/Descriptions.h"

#include <vector>

namespace vyrNet {
namespace {

using vyr::ref_ptr;
using vyr::test::failureOf;

class SocketSetTest : public test::LoopbackTest {
protected:
    ref_ptr<SocketSet> m_set = new SocketSet;
};

TEST_F(SocketSetTest, HoldsEachSocketOnceAndInOrder) {
    const ref_ptr<Socket> first = new UDPSocket;
    const ref_ptr<Socket> second = new UDPSocket;
    EXPECT_TRUE(m_set->addSocket(first));
    EXPECT_TRUE(m_set->addSocket(second));
    EXPECT_FALSE(m_set->addSocket(first));
    EXPECT_EQ(m_set->getNumSockets(), 2u);
    // One reference is held by this test and one by the set; the refused duplicate adds none.
    EXPECT_EQ(first->getReferenceCount(), 2);

    const ref_ptr<SocketSet> copy = new SocketSet(*m_set);
    EXPECT_EQ(first->getReferenceCount(), 3);
    EXPECT_TRUE(m_set->removeSocket(first));
    EXPECT_FALSE(m_set->removeSocket(first));
    ASSERT_EQ(m_set->getNumSockets(), 1u);
    EXPECT_EQ(m_set->getSockets()[0], second);
    EXPECT_EQ(first->getReferenceCount(), 2);
    EXPECT_EQ(copy->getNumSockets(), 2u);

    EXPECT_EQ(failureOf([&] { m_set->addSocket(nullptr); }),
              "SocketSet::addSocket(): null socket pointer passed as argument");
    EXPECT_EQ(failureOf([&] { m_set->removeSocket(nullptr); }),
              "SocketSet::removeSocket(): null socket pointer passed as argument");
}

TEST_F(SocketSetTest, TakesNoMoreThan64) {
    std::vector<ref_ptr<Socket>> sockets;
    for (std::size_t i = 0; i < SocketSet::getMaxSockets(); ++i) {
        sockets.push_back(new UDPSocket);
        EXPECT_TRUE(m_set->addSocket(sockets.back()));
    }
    const ref_ptr<Socket> oneMore = new UDPSocket;
    EXPECT_EQ(failureOf([&] { m_set->addSocket(oneMore); }), "SocketSet::SocketSet(): no more sockets available");
    // A full set throws even for a socket it already holds, where a set with room returns false.
    EXPECT_EQ(failureOf([&] { m_set->addSocket(sockets[0]); }), "SocketSet::SocketSet(): no more sockets available");
    EXPECT_EQ(m_set->getNumSockets(), 64u);
}

TEST_F(SocketSetTest, MarksTheMembersThatHaveSomethingToRead) {
    EXPECT_FALSE(m_set->checkSockets(1000000));

    auto [quietClient, quiet] = connect();
    auto [busyClient, busy] = connect();
    m_set->addSocket(quiet);
    m_set->addSocket(busy);
    m_set->addSocket(m_listener);
    EXPECT_FALSE(m_set->checkSockets(0));

    busyClient->sendBlocking("x", 1);
    const ref_ptr<TCPSocket> pending = new TCPSocket(address(), false);
    // The byte and the new connection may arrive in either order, so one poll may find just one of
    // them. Neither is taken off its socket here, so polling goes on until both show.
    for (int i = 0; i < 100 && !(busy->isReady() && m_listener->isReady()); ++i)
        EXPECT_TRUE(m_set->checkSockets(1000));
    EXPECT_TRUE(busy->readyToReceive());
    EXPECT_TRUE(m_listener->readyToReceive());
    EXPECT_FALSE(quiet->readyToReceive());
    // The set polls for reading alone: this connection has room to send, yet the flag stays down.
    EXPECT_FALSE(busy->readyToSend());

    // The end of a connection also counts as something to read.
    quietClient->close();
    for (int i = 0; i < 100 && !quiet->isReady(); ++i)
        m_set->checkSockets(1000);
    EXPECT_TRUE(quiet->isReady());
}

} // namespace
} // namespace vyrNet
