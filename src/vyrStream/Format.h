#pragma once

#include <vyr/math/Real.h>
#include <vyrStream/Archive.h>
#include <vyrStream/ArchiveException.h>

#include "platform/Stack.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

// What writers and readers agree on, in either form.
namespace vyrStream {

static_assert(std::endian::native == std::endian::little, "numbers are written as they lie in memory");

constexpr std::uint8_t LITTLE_ENDIAN_MARK = 1;
constexpr std::uint32_t ARCHIVE_MAGIC = 0x0FADDED0;
constexpr int OBJECT_TAG = 1;
constexpr int CLASS_TAG = 2;

struct BasicType {
    const char* name;
    std::uint8_t size;
};

/// The binary header lists these sizes.
constexpr std::array<BasicType, 5> BASIC_TYPES = {{{"vyr::Real", sizeof(vyr::Real)},
                                                   {"size_t", sizeof(std::size_t)},
                                                   {"int", sizeof(int)},
                                                   {"double", sizeof(double)},
                                                   {"float", sizeof(float)}}};

inline void requireOpen(const Archive& archive) {
    if (!archive.isOpen())
        throw ArchiveException("Archive not opened");
}

/// The limit keeps a damaged length from asking for gigabytes.
inline void requireBinaryStringLength(std::size_t length) {
    constexpr std::size_t MAX_LENGTH = 0x40000;
    if (length > MAX_LENGTH)
        throw ArchiveException("String too long");
}

/// An object within an object is written and read by recursion, through frames whose size only the client knows.
inline void requireStackForObject() {
    if (vyr::platform::spareStackBytes() == 0)
        throw ArchiveException("Objects are nested too deeply for the stack");
}

} // namespace vyrStream
