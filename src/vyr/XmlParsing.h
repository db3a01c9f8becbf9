#pragma once

#include <tinyxml.h>

#include <optional>
#include <string>

namespace vyr {

struct XmlSyntaxError {
    int row; ///< Counted from 1; 0 when the error has no place.
    std::string description;
};

/// Far more than a hand-written document needs, and far less than any thread's stack can take.
constexpr int MAX_XML_DEPTH = 1000;

/// Parses a text into an empty document. Every document is parsed through here: TinyXML recurses once for each level of
/// nesting, so a text that nests deeper than `maxDepth` is refused before it gets to see it.
///
/// An encoding, if one is given, overrules what the text says of itself.
[[nodiscard]] std::optional<XmlSyntaxError> parseXml(std::string text, TiXmlDocument& document,
                                                     int maxDepth = MAX_XML_DEPTH,
                                                     TiXmlEncoding encoding = TIXML_ENCODING_UNKNOWN);

} // namespace vyr
