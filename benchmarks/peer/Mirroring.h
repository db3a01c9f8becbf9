#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

// What the mirror benchmark and its second process agree on.
namespace vyr::bench::mirroring {

/// Row i of the buffer holds i, but for the first and the last, which hold the number of the round.
[[nodiscard]] inline double expectedRow(std::size_t row) {
    return static_cast<double>(row);
}

/// The rows that the receiver looks at in each round, besides the first and the last.
constexpr std::size_t SAMPLE_STRIDE = 4099;

/// Whether the rows are those of the round.
[[nodiscard]] inline bool isRound(const double* rows, std::size_t count, double round) {
    if (count < 2 || rows[0] != round || rows[count - 1] != round)
        return false;
    for (std::size_t row = 1; row + 1 < count; row += SAMPLE_STRIDE)
        if (rows[row] != expectedRow(row))
            return false;
    return true;
}

/// What the receiver answers to rows that are not those of the round.
constexpr double WRONG = -1;

// The plain copy's two ends move whole blocks over a blocking socket; false when the connection has ended.

[[nodiscard]] inline bool sendAll(int socket, const void* data, std::size_t bytes) {
    const auto* next = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t sent = ::send(socket, next, bytes, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        next += sent;
        bytes -= static_cast<std::size_t>(sent);
    }
    return true;
}

[[nodiscard]] inline bool receiveAll(int socket, void* data, std::size_t bytes) {
    auto* next = static_cast<char*>(data);
    while (bytes > 0) {
        const ssize_t got = ::recv(socket, next, bytes, 0);
        if (got <= 0)
            return false;
        next += got;
        bytes -= static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace vyr::bench::mirroring
