#pragma once

#include <vyr/VyrString.h>
#include <vyr/Xml.h>
#include <vyrIO/Environment.h>

#include "vyr/XmlParsing.h"

#include <optional>

// What the readers of description files have in common.
namespace vyr {

class Model;

/// Turns "a.b.extension" into "a/b.extension". A path that has a separator is left alone.
[[nodiscard]] VyrString fileNameOf(const VyrString& path);

/// Looks in the current folder, and then among the components. Empty when the file is in neither.
[[nodiscard]] VyrString findDescription(const VyrString& fileName);

/// The innermost folder of the list that holds the file, absolute and with a separator at its end. Empty when there is
/// none. Letter case does not count.
[[nodiscard]] VyrString searchFolderOf(const VyrString& file, vyrIO::Environment::Type list);

/// Reads a file into an empty document, and names the document after it. What came before an error stays in it.
[[nodiscard]] std::optional<XmlSyntaxError> parseDescription(const VyrString& file, TiXmlDocument& document);

/// The name of the node's document. Empty for a node that has none.
[[nodiscard]] VyrString fileOf(const TiXmlNode* node);

/// An XmlError with this message when the element lacks the attribute.
[[nodiscard]] const char* requireAttribute(const TiXmlElement* element, const char* name, const char* message);

/// The model that a task's or a kernel's description file declares: named by its "name", which must be there, with
/// its "implementation" as the implementation name, and a child of the given model. The caller owns it.
[[nodiscard]] Model* loadImplementationModel(const TiXmlElement* element, const char* missingName, Model* parent);

/// Counts one level of loading on the calling thread. The rebind switch is off until the outermost one has ended.
class LoadScope {
public:
    /// Throws when loads nest so deep that the stack would be in danger.
    LoadScope();
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;
    ~LoadScope();

    [[nodiscard]] static bool isActive();
};

/// Marks something as being built from its description by the calling thread, so that a description that leads back
/// to itself is refused instead of being followed for ever.
class BuildScope {
public:
    /// Throws when the same thing is being built already, or too many others are.
    BuildScope(const char* kind, const VyrString& name);
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;
    ~BuildScope();

private:
    VyrString m_what;
    const BuildScope* m_outer;
};

} // namespace vyr
