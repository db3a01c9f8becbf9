/*
 * Pins down how IPAddress parses, compares, prints and resolves addresses, and that Library hands
 * out one instance. A host is a 32-bit number whose bytes lie in network order, so the parsing
 * tests compare memory, and the plain numbers hold on little-endian machines. Errors are matched
 * by their whole text, so rewording one breaks a test here.
 */
#include <vyrNet/IPAddress.h>
#include <vyrNet/Library.h>
#include <vyrNet/NetError.h>

#include "support/Descriptions.h"

#include <array>
#include <cstring>
#include <sstream>

namespace vyrNet {
namespace {

using vyr::test::failureOf;

// Copies the number as it lies in memory, so a host in network order gives its first octet first
// on any machine.
std::array<std::uint8_t, 4> bytesOf(std::uint32_t host) {
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &host, 4);
    return bytes;
}

struct Parsed {
    const char* text;
    std::array<std::uint8_t, 4> bytes;
};

TEST(IPAddress, ParsesTheStrictDottedFormIntoNetworkOrder) {
    // Leading zeros do not make an octet octal: 010 is ten, not eight.
    for (const auto& [text, bytes] :
         {Parsed{"127.0.0.1", {127, 0, 0, 1}}, Parsed{"1.2.3.4", {1, 2, 3, 4}},
          Parsed{"255.255.255.255", {255, 255, 255, 255}}, Parsed{"010.0.00.000", {10, 0, 0, 0}}})
        EXPECT_EQ(bytesOf(IPAddress::parseString(text)), bytes) << text;
    // The bytes 127, 0, 0, 1 read as a little-endian number: 127 + 1 * 2^24 = 16777343.
    EXPECT_EQ(IPAddress::parseString("127.0.0.1"), 16777343u);
}

TEST(IPAddress, RefusesAnythingElse) {
    // An octet has at most three digits, so 0001 is refused although its value would fit.
    for (const char* text : {"256.1.1.1", "1.2.3", "1.2.3.4.", "1..2.3", "1.2.3.4 ", "1234.1.1.1", "", " 1.2.3.4",
                             "1.2.3.x", "1,2,3,4", "1.2.3.-4", "0001.2.3.4"})
        EXPECT_EQ(failureOf([&] { (void)IPAddress::parseString(text); }),
                  "IPAddress::parseString(): string is not a valid IP address")
            << '"' << text << '"';
    EXPECT_EQ(failureOf([] { (void)IPAddress::parseString(nullptr); }),
              "IPAddress::parseString(): pointer passed as argument is 0");
}

TEST(IPAddress, ShowsItsHostDottedAndStreamsItAsOneNumber) {
    const IPAddress fromOctets(127, 0, 0, 1, 3333);
    EXPECT_EQ(fromOctets, IPAddress(16777343u, 3333));
    EXPECT_NE(fromOctets, IPAddress(16777343u, 3334));
    EXPECT_EQ(fromOctets.string(), "127.0.0.1");
    EXPECT_EQ(IPAddress(10, 200, 30, 255, 0).string(), "10.200.30.255");
    std::ostringstream stream;
    stream << fromOctets;
    // Streaming writes the raw host number, unlike string(), and the port as it was given.
    EXPECT_EQ(stream.str(), "16777343:3333");

    IPAddress changed;
    changed.host() = fromOctets.host();
    changed.port() = 80;
    EXPECT_EQ(changed, IPAddress(127, 0, 0, 1, 80));
}

TEST(IPAddress, ResolvesDottedAddressesAndHostNames) {
    EXPECT_EQ(IPAddress("10.0.0.1", 80), IPAddress(10, 0, 0, 1, 80));
    // Needs a system that resolves localhost to 127.0.0.1.
    EXPECT_EQ(Library::getHostByName("localhost", 7), IPAddress(127, 0, 0, 1, 7));
    EXPECT_EQ(failureOf([] { (void)IPAddress("", 1); }), "Sockets::GetHostByName(): gethostbyname() failed");
}

TEST(Library, IsOneServiceUntilItIsShutDown) {
    Library* library = Library::instance();
    EXPECT_EQ(Library::instance(), library);
    EXPECT_EQ(library->getClassName(), "vyrNet::Library");
    EXPECT_EQ(library->getPriority(), 1073741824);
}

} // namespace
} // namespace vyrNet
