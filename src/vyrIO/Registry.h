#pragma once

#include <vyr/VyrString.h>

#include <tinyxml.h>

#include <optional>

namespace vyrIO {

/// The file that says where an installation keeps its things, as it is when this object is made:
///
///     <registry>
///         <key name="...">
///             <value name="runtime" type="folder" data="."/>
///             <value name="edition" type="string" data="full"/>
///
/// A file that is missing has no keys. Nor has one that is malformed, which gets a Warning.
class Registry {
public:
    Registry();

    [[nodiscard]] bool hasKey(const vyr::VyrString& key) const;

    /// A "string" as it stands, or a "folder", which is taken from the file's own folder when it is relative. Nothing
    /// for a value that is missing or of another type.
    [[nodiscard]] std::optional<vyr::VyrString> readText(const vyr::VyrString& key, const char* name) const;

private:
    [[nodiscard]] const TiXmlElement* findKey(const vyr::VyrString& key) const;

    vyr::VyrString m_file;
    TiXmlDocument m_document;
};

} // namespace vyrIO
