#include "vyr/XmlParsing.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace vyr {

namespace {

/// Follows the nesting of a text without recursing.
///
/// A scanner that disagreed with TinyXML on where a comment, a quotation or an entity ends could be led past the tags
/// that matter. So this one has TinyXML read all such pieces, and derives from its document to be allowed to.
class NestingScanner : private TiXmlDocument {
public:
    explicit NestingScanner(TiXmlEncoding encoding) : m_encoding(encoding) {}

    /// The start tag that lies too deep, or null. A syntax error ends the scan where it will end the parse.
    const char* findTagDeeperThan(int maxDepth, const char* text) {
        if (m_encoding == TIXML_ENCODING_UNKNOWN && std::strncmp(text, "\xEF\xBB\xBF", 3) == 0)
            m_encoding = TIXML_ENCODING_UTF8;

        while ((text = skipBlanks(text)) && *text) {
            const char* piece = std::exchange(text, skipPiece(text));
            if (m_depth > maxDepth)
                return piece;
        }
        return nullptr;
    }

private:
    const char* skipBlanks(const char* text) const { return SkipWhiteSpace(text, m_encoding); }

    const char* skipPiece(const char* text) {
        if (*text != '<')
            return m_depth > 0 ? TiXmlText("").Parse(text, nullptr, m_encoding) : nullptr;

        const std::unique_ptr<TiXmlNode> node(Identify(text, m_encoding));
        if (!node)
            return nullptr;
        if (node->ToElement())
            return skipStartTag(text);
        if (text[1] == '/' && m_depth > 0)
            --m_depth;

        const char* rest = node->Parse(text, nullptr, m_encoding);
        if (node->ToDeclaration() && m_depth == 0 && m_encoding == TIXML_ENCODING_UNKNOWN)
            adoptEncoding(node->ToDeclaration()->Encoding());
        return rest;
    }

    const char* skipStartTag(const char* text) {
        text = skipBlanks(text + 1);
        if (!text || !*text)
            return nullptr;
        std::string name;
        text = skipBlanks(ReadName(text, &name, m_encoding));
        while (text && *text && *text != '>' && *text != '/')
            text = skipBlanks(TiXmlAttribute().Parse(text, nullptr, m_encoding));

        if (text && *text == '>') {
            ++m_depth;
            return text + 1;
        }
        return text && std::strncmp(text, "/>", 2) == 0 ? text + 2 : nullptr;
    }

    void adoptEncoding(const char* name) {
        const auto is = [name](const char* known) { return StringEqual(name, known, true, TIXML_ENCODING_UNKNOWN); };
        m_encoding = !*name || is("UTF-8") || is("UTF8") ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
    }

    TiXmlEncoding m_encoding;
    int m_depth = 0;
};

} // namespace

std::optional<XmlSyntaxError> parseXml(std::string text, TiXmlDocument& document, int maxDepth,
                                       TiXmlEncoding encoding) {
    // TinyXML steps over a whole UTF-8 sequence on the word of its first byte, also at the very end of the text.
    constexpr std::size_t LONGEST_UTF8_SEQUENCE = 4;
    text.append(LONGEST_UTF8_SEQUENCE, '\0');

    if (const char* tag = NestingScanner(encoding).findTagDeeperThan(maxDepth, text.c_str())) {
        const auto row = static_cast<int>(1 + std::count(text.c_str(), tag, '\n'));
        return XmlSyntaxError{row, "Elements are nested more than " + std::to_string(maxDepth) + " deep."};
    }

    document.Parse(text.c_str(), nullptr, encoding);
    if (document.Error())
        return XmlSyntaxError{document.ErrorRow(), document.ErrorDesc()};
    return std::nullopt;
}

} // namespace vyr
