#pragma once

#include <cstddef>
#include <istream>
#include <ostream>

// Archives move a few bytes at a time, for which the checks in a stream's own write() and read() cost several times as
// much as the copy. These two go to its buffer, and leave the stream in the state that those would.
namespace vyrStream {

/// False when the stream has failed, now or before.
inline bool putBytes(std::ostream& stream, const void* data, std::size_t count) {
    const auto size = static_cast<std::streamsize>(count);
    try {
        if (stream.good() && stream.rdbuf()->sputn(static_cast<const char*>(data), size) == size)
            return true;
    } catch (const std::exception&) {
    }
    stream.setstate(std::ios::badbit);
    return false;
}

/// False when the stream has failed or ended, now or before.
inline bool getBytes(std::istream& stream, void* data, std::size_t count) {
    const auto size = static_cast<std::streamsize>(count);
    std::ios::iostate state = std::ios::failbit;
    try {
        if (stream.good()) {
            if (stream.rdbuf()->sgetn(static_cast<char*>(data), size) == size)
                return true;
            state |= std::ios::eofbit;
        }
    } catch (const std::exception&) {
        state = std::ios::badbit;
    }
    stream.setstate(state);
    return false;
}

} // namespace vyrStream
