/*
 * Moves through a text number by number, and through a pattern separator by separator. Both
 * positions only go forwards, so calls must follow the order of the text.
 */
#include "vyrData/format/NumberTexts.h"

#include <algorithm>
#include <cstdlib>

namespace vyrData::builtin {

namespace {

constexpr int DECIMAL = 10;

} // namespace

void NumberReader::skip(std::size_t numCharacters) {
    for (; numCharacters > 0 && !isAtEnd(); --numCharacters)
        ++m_position;
}

double NumberReader::readReal() {
    return std::strtod(m_position, &m_position);
}

std::int64_t NumberReader::readSigned(std::int64_t lowest, std::int64_t highest) {
    // Out-of-range input is clamped: 3000000000 read as a 32-bit signed number gives 2147483647.
    return std::clamp<std::int64_t>(std::strtoll(m_position, &m_position, DECIMAL), lowest, highest);
}

std::uint64_t NumberReader::readUnsigned() {
    return std::strtoull(m_position, &m_position, DECIMAL);
}

std::string_view Pattern::takeSeparator() {
    const std::string_view separator = m_rest.substr(0, m_rest.find('#'));
    // The extra 1 skips the '#'. After the last number there is none, and the minimum keeps the
    // removal within the rest.
    m_rest.remove_prefix(std::min(separator.size() + 1, m_rest.size()));
    return separator;
}

std::string withoutBlanks(std::string_view text) {
    std::string result(text);
    std::erase(result, ' ');
    return result;
}

} // namespace vyrData::builtin
