/*
 * Writes integers in binary, highest bit first, with a space between bytes and a dot between
 * half-bytes.
 */
#include <vyr/PrintBits.h>

namespace vyr {

namespace {

VyrString printLowBits(std::uint64_t value, int numBits) {
    VyrString text;
    for (int bit = numBits - 1; bit >= 0; --bit) {
        text += (value >> bit & 1) != 0 ? '1' : '0';
        // In eight bits, 0xA5 would read 1010.0101; nothing follows bit 0.
        if (bit % 4 == 0 && bit != 0)
            text += bit % 8 == 0 ? ' ' : '.';
    }
    return text;
}

} // namespace

VyrString printBits(std::uint32_t value) {
    return printLowBits(value, 32);
}

VyrString printBits(std::uint64_t value) {
    return printLowBits(value, 64);
}

} // namespace vyr
