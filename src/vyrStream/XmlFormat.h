#pragma once

#include <string>
#include <string_view>

class TiXmlNode;

// What the XML writer and reader agree on.
namespace vyrStream {

constexpr const char* XML_ROOT = "vyrStream";

/// Counting the root. The indentation grows with the square of the depth, and takes gigabytes at this one.
constexpr int MAX_SECTION_DEPTH = 16384;

/// How many levels TinyXML, which recurses to parse, print and free them, can take on what is left of this stack.
[[nodiscard]] int affordableDepth();

// Casts that keep denormal floats, which the thread may be set to take for zero.
[[nodiscard]] double widen(float value);
[[nodiscard]] float narrow(double value);

/// Throws unless the text can name a section or an attribute.
void requireValidName(const char* name);

/// As in "/vyrStream/Object/mass"; empty for the document.
[[nodiscard]] std::string pathOf(const TiXmlNode* node);

/// With references for the five characters of XML's syntax and for the control characters.
[[nodiscard]] std::string encodeText(const std::string& text);

/// With references only where the text would not survive a CDATA section and decodeText() without them.
[[nodiscard]] std::string encodeTextSparingly(std::string_view text);

/// Replaces the named and the hexadecimal references. An ampersand that starts neither stays.
[[nodiscard]] std::string decodeText(std::string_view text);

} // namespace vyrStream
