#pragma once

#include <vyr/VyrString.h>
#include <vyr/Xml.h>

#include <stdexcept>

/// Refuses an element of a description, with an optional printf-style message: writes a report to the standard error
/// stream, and throws it as an XmlError whether Errors throw or not.
///
///     VYR_XML_ERROR(element, "No type named '%s'", name);
#define VYR_XML_ERROR(element, ...)                                                                                    \
    ::vyr::XmlError::raise(__FILE__, __LINE__, element __VA_OPT__(, ::vyr::VyrString::format(__VA_ARGS__)))

namespace vyr {

/// Its text gives the message, the row, the file and the element itself.
class VYR_EXPORT XmlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    /// An exception that is being handled becomes the nested one; see std::rethrow_if_nested.
    [[noreturn]] static void raise(const char* sourceFile, unsigned line, const TiXmlNode* node,
                                   const VyrString& message = "");
};

} // namespace vyr
