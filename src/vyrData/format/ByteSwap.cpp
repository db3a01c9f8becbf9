/*
 * Reverses the byte order of arrays whose elements are made of words of 1, 2, 4 or 8 bytes. The
 * public functions differ only in the word type and the number of words per element; they hand the
 * total number of words to one loop, which picks the reversal by overload. Reversing twice gives
 * back the input, so one function serves both directions.
 */
#include <vyrData/format/ByteSwap.h>

#include <cstdint>
#include <cstring>

namespace vyrData {

namespace {

std::uint8_t reversed(std::uint8_t word) {
    return word;
}

std::uint16_t reversed(std::uint16_t word) {
    return __builtin_bswap16(word);
}

std::uint32_t reversed(std::uint32_t word) {
    return __builtin_bswap32(word);
}

std::uint64_t reversed(std::uint64_t word) {
    return __builtin_bswap64(word);
}

template <typename Word>
void swapWords(void* target, const void* source, std::size_t numWords) {
    for (std::size_t offset = 0; offset < numWords * sizeof(Word); offset += sizeof(Word)) {
        // The word goes through a local variable, so neither pointer needs the alignment of Word,
        // and target and source may be the same array.
        Word word = 0;
        std::memcpy(&word, static_cast<const std::byte*>(source) + offset, sizeof(Word));
        word = reversed(word);
        std::memcpy(static_cast<std::byte*>(target) + offset, &word, sizeof(Word));
    }
}

} // namespace

// Words keep their places within an element. Three elements of Swap2x32Function are 2 * 3 = 6
// words, or 24 bytes.
#define DEFINE_SWAP(name, numWords, Word)                                                                              \
    void name(void* target, const void* source, std::size_t count) {                                                   \
        swapWords<Word>(target, source, (numWords)*count);                                                             \
    }

DEFINE_SWAP(Swap8Function, 1, std::uint8_t)
DEFINE_SWAP(Swap16Function, 1, std::uint16_t)
DEFINE_SWAP(Swap32Function, 1, std::uint32_t)
DEFINE_SWAP(Swap64Function, 1, std::uint64_t)
DEFINE_SWAP(Swap2x32Function, 2, std::uint32_t)
DEFINE_SWAP(Swap3x32Function, 3, std::uint32_t)
DEFINE_SWAP(Swap4x32Function, 4, std::uint32_t)
DEFINE_SWAP(Swap6x32Function, 6, std::uint32_t)
DEFINE_SWAP(Swap8x32Function, 8, std::uint32_t)
DEFINE_SWAP(Swap2x64Function, 2, std::uint64_t)
DEFINE_SWAP(Swap3x64Function, 3, std::uint64_t)
DEFINE_SWAP(Swap4x64Function, 4, std::uint64_t)
DEFINE_SWAP(Swap6x64Function, 6, std::uint64_t)
DEFINE_SWAP(Swap8x64Function, 8, std::uint64_t)

} // namespace vyrData
