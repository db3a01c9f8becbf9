#pragma once

#include <vyr/VyrString.h>

#include <cstdint>
#include <ostream>

namespace vyrNet {

/// An IPv4 endpoint, copied freely.
///
/// The host is kept in network byte order, so the first number of its dotted form is its lowest byte in memory. The
/// port is in host byte order. Host 0 is the unspecified address.
class VYR_EXPORT IPAddress {
public:
    IPAddress() = default;

    /// Both are stored as given.
    IPAddress(std::uint32_t host, std::uint16_t port) : m_host(host), m_port(port) {}

    /// The address a.b.c.d.
    IPAddress(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint16_t port)
        : m_host(a | b << 8 | c << 16 | static_cast<std::uint32_t>(d) << 24), m_port(port) {}

    /// Resolves a dotted address or a host name; throws NetError when it cannot.
    IPAddress(const vyr::VyrString& name, std::uint16_t port);

    [[nodiscard]] std::uint32_t& host() { return m_host; }
    [[nodiscard]] const std::uint32_t& host() const { return m_host; }
    [[nodiscard]] std::uint16_t& port() { return m_port; }
    [[nodiscard]] const std::uint16_t& port() const { return m_port; }

    bool operator==(const IPAddress& other) const = default;

    /// The dotted form of the host, as in "127.0.0.1".
    [[nodiscard]] vyr::VyrString string() const;

    /// A host in the strict dotted form: four groups of one to three decimal digits, each at most 255, parted by
    /// points and nothing else. Leading zeros count as decimal. Throws NetError for anything else, and for null.
    [[nodiscard]] static std::uint32_t parseString(const char* text);

private:
    std::uint32_t m_host = 0;
    std::uint16_t m_port = 0;
};

/// The host as one unsigned number, as it is stored, then ":" and the port, as in "16777343:3333".
VYR_EXPORT std::ostream& operator<<(std::ostream& stream, const IPAddress& address);

} // namespace vyrNet
