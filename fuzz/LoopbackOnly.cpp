// A description may name a network device with any address. In the fuzzer a connection may only go to loopback, and a
// name is only looked up when it is a number or "localhost": these stand in for the C library's, which they call, and
// are exported, as the library's calls must find them.

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

bool isLoopback(const sockaddr* address) {
    if (address->sa_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) >> 24) == 127;
    if (address->sa_family == AF_INET6)
        return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    return address->sa_family == AF_UNIX;
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" [[gnu::visibility("default")]] int connect(int socket, const sockaddr* address, socklen_t length) {
    if (!address || !isLoopback(address)) {
        errno = ENETUNREACH;
        return -1;
    }
    static const auto s_connect = real<int (*)(int, const sockaddr*, socklen_t)>("connect");
    return s_connect(socket, address, length);
}

extern "C" [[gnu::visibility("default")]] int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                                                          addrinfo** result) {
    if (node && std::strcmp(node, "localhost") != 0) {
        in_addr numeric{};
        if (inet_pton(AF_INET, node, &numeric) != 1)
            return EAI_NONAME;
    }
    static const auto s_getaddrinfo =
        real<int (*)(const char*, const char*, const addrinfo*, addrinfo**)>("getaddrinfo");
    return s_getaddrinfo(node, service, hints, result);
}
