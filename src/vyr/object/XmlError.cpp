/*
 * Writes a report on an XML node to the error stream and throws it as an XmlError, nested around
 * the exception being handled if there is one.
 */
#include <vyr/object/XmlError.h>

#include "vyr/object/Descriptions.h"

#include <exception>
#include <iostream>

namespace vyr {

namespace {

constexpr std::size_t MAX_MESSAGE_LENGTH = 8191;
constexpr std::size_t RULE_LENGTH = 78;

/// Ends with a line end.
std::string print(const TiXmlNode* node) {
    TiXmlPrinter printer;
    printer.SetIndent("  ");
    if (node)
        node->Accept(&printer);
    return printer.Str().empty() ? "\n" : printer.Str();
}

} // namespace

void XmlError::raise(const char* sourceFile, unsigned line, const TiXmlNode* node, const VyrString& message) {
    const std::string rule = std::string(RULE_LENGTH, '=') + '\n';
    std::string report = VyrString::format("[%s:%u] XML error", sourceFile, line);
    if (!message.empty())
        report += ": " + message.substr(0, MAX_MESSAGE_LENGTH) + ". Error";
    // With the message "Bad mode" and row 7 the heading reads "[a.cpp:12] XML error: Bad mode.
    // Error at row 7"; without a message it reads "[a.cpp:12] XML error at row 7".
    report += VyrString::format(" at row %d\nFile: %s\n", node ? node->Row() : 0, fileOf(node).c_str());
    report += rule + print(node) + rule;

    std::cerr << report + '\n' << std::flush;
    if (std::current_exception())
        std::throw_with_nested(XmlError(report));
    throw XmlError(report);
}

} // namespace vyr
