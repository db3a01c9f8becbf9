#pragma once

#include <vyr/SetVector.h>
#include <vyr/VyrString.h>
#include <vyr/Xml.h>

// For tools that generate code from descriptions. Nothing here locks, so one thread at a time uses it.
namespace vyrData {

/// What generated code writes for a data type.
struct TypeImplementation {
    TypeImplementation() = default;
    TypeImplementation(vyr::VyrString implementationName, vyr::VyrString header)
        : implementation(std::move(implementationName)), include(std::move(header)) {}

    vyr::VyrString implementation;
    vyr::VyrString include; ///< Empty when no header is needed.
};

/// The C++ name for the name of a type in a description. The headers that it needs are added to `includes`.
///
///     physics.BodyPtr    vyr::physics::BodyPtr, from "physics/BodyEntity.h" below the element's include prefix
///     Vector<Real>       vyrData::Vector< ... >, and likewise for Array and Scalar
///     any other          what "TypeMap.xml" says: <Type abstract="Real" implementation="..." include="..."/>
///
/// That file is looked for in the file search list until it has been read, and it is an Error when it cannot be. A name
/// that it lacks is an XmlError at the element; without an element it is a Warning, and its C++ name is empty.
[[nodiscard]] VYR_EXPORT vyr::VyrString getTypeImplementationName(const vyr::VyrString& abstractName,
                                                                  vyr::TiXmlElement* element = nullptr,
                                                                  vyr::SetVector<vyr::VyrString>* includes = nullptr);

/// The text of the element "prefix" in the folder's "includePrefix.xml". Empty when there is no such file; throws for
/// one that is malformed or gives no prefix.
[[nodiscard]] VYR_EXPORT vyr::VyrString getIncludePrefix(const vyr::VyrString& folder);

/// That of the component development folder which holds the element's file. An XmlError when none does.
[[nodiscard]] VYR_EXPORT vyr::VyrString getIncludePrefix(vyr::TiXmlElement* element);

} // namespace vyrData
