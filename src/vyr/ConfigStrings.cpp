/*
 * Text helpers for configuration data: trimming, taking words off a line, splitting, reading
 * numbers, checking keys and joining paths. Character classes come from the classic locale, so
 * they do not change with the user's settings. GetWord() builds on Trim() and PeakWord(), and
 * StringToFloat() picks one of two number readers by whether the text holds the infinity mark.
 */
#include <vyr/ConfigStrings.h>

#include <vyrIO/FileSystem.h>

#include "platform/Locale.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <limits>
#include <locale>
#include <mutex>
#include <sstream>
#include <vector>

namespace vyrCFG {

namespace {

constexpr char BLANK = ' ';
constexpr const char* INFINITY_MARK = "#INF";

bool isOfClass(std::ctype_base::mask kind, char c) {
    return std::use_facet<std::ctype<char>>(std::locale::classic()).is(kind, c);
}

// Only a to z are folded; bytes from 0x80 up are negative here and sort before ASCII.
int upperCase(char c) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : static_cast<signed char>(c);
}

bool readMarkedNumber(const std::string& text, double& value) {
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    double number = 0.0;
    if (!(stream >> number))
        return false;

    std::string rest;
    // `-1.#INF` reads as -1 with `#INF` left over, and becomes minus infinity. Other numbers keep
    // their value, so `2.5#INF` is 2.5.
    const bool isInfinite =
        std::abs(number) == 1.0 && stream.peek() == '#' && stream >> rest && rest.starts_with(INFINITY_MARK);
    value = isInfinite ? number * std::numeric_limits<double>::infinity() : number;
    return true;
}

bool readPlainNumber(const std::string& text, double& value) {
    // strtod follows the locale's decimal sign, so the scope has to last over the call.
    const vyr::platform::CLocaleScope locale;
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    const auto rest = text.begin() + (end - text.c_str());
    // Only white space may follow the number: `1.5x` and an empty text fail, and leave `value`
    // alone.
    if (rest == text.begin() ||
        !std::all_of(rest, text.end(), [](char c) { return isOfClass(std::ctype_base::space, c); }))
        return false;
    value = number;
    return true;
}

} // namespace

// The ends may come in either order, and both can be returned.
double RandInterval(double a, double b) {
    static std::once_flag s_seeded;
    std::call_once(s_seeded, [] { std::srand(static_cast<unsigned>(std::time(nullptr))); });
    return std::lerp(std::min(a, b), std::max(a, b), std::rand() / static_cast<double>(RAND_MAX));
}

int cmp_nocase(const std::string& a, const std::string& b) {
    const auto order = std::lexicographical_compare_three_way(
        a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return upperCase(x) <=> upperCase(y); });
    return std::is_gt(order) - std::is_lt(order);
}

void Trim(std::string& text) {
    // For text of blanks only, npos + 1 is 0 and everything goes.
    text.erase(text.find_last_not_of(BLANK) + 1);
    text.erase(0, text.find_first_not_of(BLANK));
}

void PeakWord(const std::string& text, std::string& word) {
    const std::size_t begin = text.find_first_not_of(BLANK);
    word = begin == std::string::npos ? text : text.substr(begin, text.find(BLANK, begin) - begin);
}

void GetWord(std::string& text, std::string& word) {
    Trim(text);
    PeakWord(text, word);
    text.erase(0, word.size());
    Trim(text);
}

bool StringToFloat(const std::string& text, double& value) {
    return text.find(INFINITY_MARK) != std::string::npos ? readMarkedNumber(text, value) : readPlainNumber(text, value);
}

void RemoveCntrlChar(std::string& text) {
    // Tabs are control characters too. Were they not made blanks first, the words on either side
    // would run together.
    std::replace(text.begin(), text.end(), '\t', BLANK);
    std::erase_if(text, [](char c) { return isOfClass(std::ctype_base::cntrl, c); });
}

void StripPathDelimiter(std::string& path) {
    if (path.ends_with('/') || path.ends_with('\\'))
        path.pop_back();
}

std::string AddPathDelimiter(const std::string& pathList) {
    // An empty path stays empty, so CompoundPath() then returns `second` unchanged instead of
    // putting a delimiter in front.
    return pathList.empty() ? pathList : pathList + vyrIO::FileSystem::PATH_DELIMITER;
}

std::string CompoundPath(const std::string& first, const std::string& second) {
    return AddPathDelimiter(first) + second;
}

// Throws a std::string on failure, which a handler for std::exception does not catch.
void ValidKey(const std::string& key) {
    if (key.empty())
        throw std::string("zero length key");
    if (key == "local" || key == "reference" || key == "template")
        throw "key is a restricted keyword: " + key;
    if (!std::all_of(key.begin() + 1, key.end(),
                     [](char c) { return c == '_' || isOfClass(std::ctype_base::alnum, c); }))
        throw "key contains invalid letters: \"" + key + "\"";
}

void tokenizer(const std::string& text, const std::string& delimiter, vyr::Vector<std::string>& tokens) {
    // Collected apart, since the text or the delimiter may be one of the tokens.
    std::vector<std::string> pieces;
    // `a::b::` split at `::` adds a, b and an empty token. An empty delimiter adds the whole text
    // as one token.
    for (std::size_t begin = 0, end = 0; end != std::string::npos; begin = end + delimiter.size()) {
        end = delimiter.empty() ? std::string::npos : text.find(delimiter, begin);
        pieces.push_back(text.substr(begin, end - begin));
    }
    std::move(pieces.begin(), pieces.end(), std::back_inserter(tokens));
}

} // namespace vyrCFG
