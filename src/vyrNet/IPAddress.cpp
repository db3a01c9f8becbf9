#include <vyrNet/IPAddress.h>
#include <vyrNet/Library.h>
#include <vyrNet/NetError.h>

namespace vyrNet {

namespace {

constexpr int NUM_GROUPS = 4;
constexpr int MAX_DIGITS = 3;
constexpr unsigned MAX_GROUP = 255;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

[[noreturn]] void refuseAddress() {
    throw NetError("IPAddress::parseString(): string is not a valid IP address");
}

} // namespace

IPAddress::IPAddress(const vyr::VyrString& name, std::uint16_t port) : IPAddress(Library::getHostByName(name, port)) {}

vyr::VyrString IPAddress::string() const {
    return vyr::VyrString::format("%u.%u.%u.%u", m_host & 0xff, m_host >> 8 & 0xff, m_host >> 16 & 0xff, m_host >> 24);
}

std::uint32_t IPAddress::parseString(const char* text) {
    if (!text)
        throw NetError("IPAddress::parseString(): pointer passed as argument is 0");
    std::uint32_t host = 0;
    for (int group = 0; group < NUM_GROUPS; ++group) {
        unsigned value = 0;
        int digits = 0;
        for (; isDigit(*text); ++text) {
            if (++digits > MAX_DIGITS)
                refuseAddress();
            value = 10 * value + static_cast<unsigned>(*text - '0');
        }
        if (digits == 0 || value > MAX_GROUP)
            refuseAddress();
        const char expected = group + 1 < NUM_GROUPS ? '.' : '\0';
        if (*text++ != expected)
            refuseAddress();
        host |= value << 8 * group;
    }
    return host;
}

std::ostream& operator<<(std::ostream& stream, const IPAddress& address) {
    return stream << address.host() << ':' << address.port();
}

} // namespace vyrNet
