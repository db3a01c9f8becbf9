/*
 * Holds the conversions that the XML reader and writer share: references for special characters,
 * casts between float and double, checks of names, paths for messages, and a depth limit drawn
 * from the spare stack. leadingReference() decides what counts as a reference for both
 * encodeTextSparingly() and decodeText(), so the one escapes just what the other would replace.
 * The functions keep no state between calls.
 */
#include "vyrStream/XmlFormat.h"

#include <vyrStream/ArchiveException.h>

#include "platform/Stack.h"

#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vyrStream {

namespace {

// The bits of a denormal float count steps of the smallest one.
constexpr double SMALLEST_FLOAT = 0x1p-149;
// The bits of the smallest normal float. With the sign masked off, anything below is a denormal or
// zero.
constexpr std::uint32_t SMALLEST_NORMAL_FLOAT = 1u << 23;
constexpr std::uint32_t FLOAT_SIGN = 1u << 31;

constexpr std::string_view HEX_PREFIX = "&#x";

constexpr std::array<std::pair<std::string_view, char>, 5> NAMED_REFERENCES = {
    {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}}};

struct Reference {
    std::size_t length;
    std::uint32_t character;
};

/// The reference that the text starts with, if any.
std::optional<Reference> leadingReference(std::string_view text) {
    constexpr std::uint32_t LAST_CHARACTER = 0x10FFFF;
    for (const auto& [name, character] : NAMED_REFERENCES) {
        if (text.starts_with(name))
            return Reference{name.size(), static_cast<std::uint32_t>(character)};
    }
    if (!text.starts_with(HEX_PREFIX))
        return std::nullopt;

    std::uint32_t character = 0;
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data() + HEX_PREFIX.size(), end, character, 16);
    // The end is checked before the character there is read, as a view need not have one behind
    // it. "&#x41;b" gives character 0x41 and length 6, while a missing semicolon, no digits or an
    // overflow give nothing.
    if (error != std::errc() || rest == end || *rest != ';' || character > LAST_CHARACTER)
        return std::nullopt;
    return Reference{static_cast<std::size_t>(rest + 1 - text.data()), character};
}

void appendUtf8(std::string& text, std::uint32_t character) {
    constexpr std::array<std::uint32_t, 4> LEAD_BITS = {0x00, 0xC0, 0xE0, 0xF0};
    int numTrailing = (character >= 0x80) + (character >= 0x800) + (character >= 0x10000);
    // For 0x20AC, numTrailing is 2 and the lead byte is 0xE0 | 0x2, which is 0xE2. The loop then
    // shifts by 6 and by 0 and adds 0x82 and 0xAC.
    text += static_cast<char>(LEAD_BITS[numTrailing] | character >> 6 * numTrailing);
    while (numTrailing-- > 0)
        text += static_cast<char>(0x80 | (character >> 6 * numTrailing & 0x3F));
}

bool isNameCharacter(char c) {
    // Plain ASCII ranges, because isalnum() depends on the locale.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

int affordableDepth() {
    constexpr std::size_t STACK_BYTES_PER_LEVEL = 448; // Twice what an optimised build of it takes.
    // With 1 MiB to spare this gives 2340 levels. The upper limit takes over from 7 MiB.
    const std::size_t depth = vyr::platform::spareStackBytes() / STACK_BYTES_PER_LEVEL;
    return static_cast<int>(std::min<std::size_t>(depth, MAX_SECTION_DEPTH));
}

double widen(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    // Infinities and NaNs have larger bit patterns than this too, and take the plain cast.
    if ((bits & ~FLOAT_SIGN) >= SMALLEST_NORMAL_FLOAT)
        return value;
    // Bits of 3 stand for three steps, 3 * 2^-149, which is a normal number as a double. The sign
    // is put back afterwards, so that -0 stays -0.
    const double magnitude = (bits & ~FLOAT_SIGN) * SMALLEST_FLOAT;
    return bits & FLOAT_SIGN ? -magnitude : magnitude;
}

float narrow(double value) {
    const double numSteps = std::abs(value) / SMALLEST_FLOAT;
    // Negated so that a NaN, which compares false, also takes the plain cast.
    if (!(numSteps < SMALLEST_NORMAL_FLOAT))
        return static_cast<float>(value);
    // Rounding up to 2^23 steps needs no special case, since those are the bits of the smallest
    // normal float.
    return std::bit_cast<float>(static_cast<std::uint32_t>(std::lrint(numSteps)) |
                                (std::signbit(value) ? FLOAT_SIGN : 0));
}

void requireValidName(const char* name) {
    const std::string_view text = name ? name : "";
    if (text.empty())
        throw ArchiveException("zero length variable not valid");
    // Starting at the second character needs a text that is not empty, which the check above
    // ensures.
    if (!std::all_of(text.begin() + 1, text.end(), isNameCharacter))
        throw ArchiveException("variable contains invalid letters: \"" + std::string(text) + '"');
}

std::string pathOf(const TiXmlNode* node) {
    std::vector<const TiXmlNode*> elements;
    // Ends at the document, which is not an element. The nodes come innermost first and are joined
    // in reverse.
    for (; node && node->ToElement(); node = node->Parent())
        elements.push_back(node);

    std::string path;
    for (auto element = elements.rbegin(); element != elements.rend(); ++element)
        path += '/' + (*element)->ValueStr();
    return path;
}

// This counts on Debian's TinyXML, which encodes the ampersand of "&#x" like any other, here and in attributes.
std::string encodeText(const std::string& text) {
    std::string result;
    TiXmlBase::EncodeString(text, &result);
    return result;
}

std::string encodeTextSparingly(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "&lt;" becomes "&amp;lt;", since decodeText() would otherwise turn it into '<'. The
        // ampersand of "a & b" starts no reference and stays.
        if (leadingReference(text.substr(i)))
            result += "&amp;";
        else if (text[i] == '>' && result.ends_with("]]"))
            result += "&gt;";
        else
            result += text[i];
    }
    return result;
}

std::string decodeText(std::string_view text) {
    std::string result;
    while (!text.empty()) {
        const std::optional<Reference> reference = leadingReference(text);
        if (reference)
            appendUtf8(result, reference->character);
        else
            result += text.front();
        // Steps over the whole reference, so its replacement is not decoded again: "&amp;lt;"
        // gives "&lt;", not '<'.
        text.remove_prefix(reference ? reference->length : 1);
    }
    return result;
}

} // namespace vyrStream
