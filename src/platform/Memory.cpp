#include "platform/Memory.h"

#include <limits>

#include <sys/sysinfo.h>

namespace vyr::platform {

namespace {

std::size_t readMemoryBytes() {
    struct sysinfo info {};
    if (::sysinfo(&info) != 0 || info.mem_unit == 0)
        return std::numeric_limits<std::size_t>::max();
    const unsigned __int128 bytes = (static_cast<unsigned __int128>(info.totalram) + info.totalswap) * info.mem_unit;
    return bytes > std::numeric_limits<std::size_t>::max() ? std::numeric_limits<std::size_t>::max()
                                                           : static_cast<std::size_t>(bytes);
}

} // namespace

std::size_t memoryBytes() {
    static const std::size_t s_bytes = readMemoryBytes();
    return s_bytes;
}

} // namespace vyr::platform
