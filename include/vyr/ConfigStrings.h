#pragma once

#include <vyr/Vector.h>

#include <string>

/// Helpers for the texts of configuration files. A blank is the space character only, never a tab.
namespace vyrCFG {

/// A number from the closed interval between a and b, drawn with std::rand. The first call seeds that from the time.
VYR_EXPORT double RandInterval(double a, double b);

/// -1, 0 or 1, ignoring the case of ASCII letters.
[[nodiscard]] VYR_EXPORT int cmp_nocase(const std::string& a, const std::string& b);

/// Removes the blanks at both ends.
VYR_EXPORT void Trim(std::string& text);

/// The first word. A text of nothing but blanks is its own first word.
VYR_EXPORT void PeakWord(const std::string& text, std::string& word);

/// Takes the first word out of the text, and trims what is left.
VYR_EXPORT void GetWord(std::string& text, std::string& word);

/// Reads a number in the C locale; 1.#INF and -1.#INF are the infinities. False leaves the value as it was.
VYR_EXPORT bool StringToFloat(const std::string& text, double& value);

/// Turns tabs into blanks and drops the other ASCII control characters.
VYR_EXPORT void RemoveCntrlChar(std::string& text);

/// Removes a slash or a backslash that ends the text.
VYR_EXPORT void StripPathDelimiter(std::string& path);

/// Appends the ";" that parts the folders of a path list, unless the list is empty.
[[nodiscard]] VYR_EXPORT std::string AddPathDelimiter(const std::string& pathList);

/// Joins two path lists.
[[nodiscard]] VYR_EXPORT std::string CompoundPath(const std::string& first, const std::string& second);

/// Throws a std::string that says what is wrong, unless the key is valid: not empty, not reserved, and made of ASCII
/// letters, digits and underscores from its second character on.
VYR_EXPORT void ValidKey(const std::string& key);

/// Appends the pieces between the delimiters, empty ones too. An empty delimiter leaves the text in one piece.
VYR_EXPORT void tokenizer(const std::string& text, const std::string& delimiter, vyr::Vector<std::string>& tokens);

} // namespace vyrCFG
