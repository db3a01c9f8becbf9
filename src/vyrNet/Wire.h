#pragma once

#include <vyr/Vector.h>
#include <vyr/VyrString.h>
#include <vyrData/format/TypeOf.h>
#include <vyrNet/RemoteDevice.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

// The words and strings of the remote-device protocol, and what a peer's bytes must satisfy.
namespace vyrNet::wire {

/// A peer broke the protocol. The connection cannot go on.
class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Network byte order, whatever this process's is.
inline void writeWord(unsigned char* target, std::uint32_t word) {
    target[0] = static_cast<unsigned char>(word >> 24);
    target[1] = static_cast<unsigned char>(word >> 16);
    target[2] = static_cast<unsigned char>(word >> 8);
    target[3] = static_cast<unsigned char>(word);
}

[[nodiscard]] inline std::uint32_t readWord(const unsigned char* source) {
    return std::uint32_t(source[0]) << 24 | std::uint32_t(source[1]) << 16 | std::uint32_t(source[2]) << 8 | source[3];
}

/// A header as it goes on the wire.
[[nodiscard]] inline Header headerOf(std::uint32_t type, std::uint32_t size) {
    Header header{};
    writeWord(reinterpret_cast<unsigned char*>(&header.type), type);
    writeWord(reinterpret_cast<unsigned char*>(&header.size), size);
    return header;
}

/// A bool holds 0 or 1, and reading one that holds another byte is undefined; a peer may send any byte. So flags that
/// came from a peer are made 0 or 1. Elements of other formats are left as they are.
inline void settleFlags(const vyrData::AbstractFormat* format, void* elements, std::size_t count) {
    if (format != vyrData::getFormat<bool>())
        return;
    auto* flags = static_cast<unsigned char*>(elements);
    for (std::size_t i = 0; i < count; ++i)
        flags[i] = flags[i] != 0;
}

/// Reads the fields of one payload in turn, and refuses any that would reach past its end.
class Reader {
public:
    Reader(const unsigned char* payload, std::uint32_t size) : m_next(payload), m_left(size) {}

    [[nodiscard]] std::uint32_t word() { return readWord(take(4)); }

    [[nodiscard]] vyr::VyrString string() {
        const std::uint32_t length = word();
        const auto* text = reinterpret_cast<const char*>(take(length));
        return {text, length};
    }

    /// The next `count` bytes.
    [[nodiscard]] const unsigned char* take(std::uint64_t count) {
        if (count > m_left)
            throw ProtocolError("The message ends before its fields do");
        const unsigned char* first = m_next;
        m_next += count;
        m_left -= static_cast<std::uint32_t>(count);
        return first;
    }

    /// Refuses bytes that no field accounts for.
    void expectEnd() const {
        if (m_left != 0)
            throw ProtocolError("The message has " + std::to_string(m_left) + " bytes beyond its fields");
    }

private:
    const unsigned char* m_next;
    std::uint32_t m_left;
};

/// Appends the fields of a payload.
class Writer {
public:
    void word(std::uint32_t value) { writeWord(m_bytes.increment(4), value); }

    void string(const vyr::VyrString& text) {
        word(static_cast<std::uint32_t>(text.size()));
        if (!text.empty())
            std::memcpy(m_bytes.increment(text.size()), text.data(), text.size());
    }

    [[nodiscard]] vyr::VectorPOD<unsigned char>& bytes() { return m_bytes; }

private:
    vyr::VectorPOD<unsigned char> m_bytes;
};

} // namespace vyrNet::wire
