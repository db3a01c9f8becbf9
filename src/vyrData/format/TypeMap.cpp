/*
 * Translates the abstract type names of descriptions into C++ type names and collects the headers
 * they need. getTypeImplementationName peels off containers from the outside in, then resolves the
 * innermost name by a naming rule for pointers or by the table from TypeMap.xml. That table is
 * loaded on first use and shared by later calls. The headers of pointers can get a folder prefix,
 * which is read from a separate file.
 */
#include <vyrData/format/TypeMap.h>

#include <vyr/HashTable.h>
#include <vyr/Immortal.h>
#include <vyr/Logger.h>
#include <vyr/object/Model.h>
#include <vyr/object/XmlError.h>
#include <vyrIO/FileSystem.h>

#include "vyr/object/Descriptions.h"

#include <iostream>
#include <string_view>

namespace vyrData {

using vyr::TiXmlElement;
using vyr::VyrString;

namespace {

constexpr const char* TYPE_MAP_FILE = "TypeMap.xml";
constexpr std::string_view POINTER_SUFFIX = "Ptr";

struct ContainerKind {
    const char* name;
    const char* include;
};

constexpr ContainerKind CONTAINER_KINDS[] = {
    {"Vector", "vyr/Vector.h"}, {"Array", "vyrData/Array.h"}, {"Scalar", "vyrData/Scalar.h"}};

using TypeMap = vyr::HashTable<VyrString, TypeImplementation>;

/// Gives all of the file's entries or none, so that a faulty file is read again once it has been mended.
TypeMap loadTypeMap() {
    const VyrString path = vyrIO::Environment::instance()->getFilePath(vyrIO::Environment::FILE).find(TYPE_MAP_FILE);
    vyr::TiXmlDocument document;
    // A file that fails to load is logged and leaves the table empty, so the next call of
    // typeMap() tries again.
    if (const auto error = vyr::parseDescription(path, document)) {
        VYR_ERROR() << "TypeMap: Could not load " << TYPE_MAP_FILE << " (full file path: '" << path
                    << "'). Error on row " << error->row << ": " << error->description;
        return {};
    }

    TypeMap map;
    for (const TiXmlElement* type : vyr::ChildElements(&document, "Type")) {
        const char* abstractName = type->Attribute("abstract");
        const char* implementation = type->Attribute("implementation");
        const char* include = type->Attribute("include");
        // Only the include may be left out; it then becomes an empty string, and no header is
        // required.
        if (!abstractName || !implementation)
            VYR_XML_ERROR(type);
        map.insert(abstractName, {implementation, include ? include : ""});
    }
    return map;
}

const TypeMap& typeMap() {
    static vyr::Immortal<TypeMap> s_typeMap;
    // Empty stands for not loaded. Once there are entries the file is not read again, so later
    // changes to it go unseen.
    if (s_typeMap->empty())
        *s_typeMap = loadTypeMap();
    return *s_typeMap;
}

/// Null for a name that is not a container's.
const ContainerKind* containerKindOf(std::string_view name) {
    // "Vector<Int>Ptr" is a pointer although it begins like a container, while "Vector<EntityPtr>"
    // ends in '>' and passes on to the loop.
    if (name.ends_with(POINTER_SUFFIX))
        return nullptr;
    for (const ContainerKind& kind : CONTAINER_KINDS) {
        // The bracket is part of the test, so neither "Vector" alone nor "VectorFoo" counts as a
        // container.
        if (name.starts_with(std::string(kind.name) + '<'))
            return &kind;
    }
    return nullptr;
}

std::string_view elementTypeOf(std::string_view name, const ContainerKind& kind, const TiXmlElement* element) {
    if (!name.ends_with('>'))
        VYR_XML_ERROR(element, "Invalid %s<T> type declaration", kind.name);
    // Drops the last '>' and all up to the first '<', so "Vector<Array<Int>>" gives "Array<Int>"
    // with its inner brackets intact. The result still points into the caller's string.
    name.remove_suffix(1);
    return name.substr(name.find('<') + 1);
}

TypeImplementation implementPointer(const VyrString& name, const VyrString& prefix) {
    if (name == "EntityPtr")
        return {"vyrData::EntityPtr", ""};
    // Both names follow from the spelling alone. With the prefix "lib", "shapes.BoxPtr" gives the
    // type "vyr::shapes::BoxPtr" and the header "lib/shapes/BoxEntity.h".
    const VyrString header = name.replace(".", "/").replace(VyrString(POINTER_SUFFIX), "Entity.h");
    return {"vyr::" + name.replace(".", "::"), prefix.empty() ? header : VyrString(prefix + '/' + header)};
}

TypeImplementation lookUp(const TypeMap& map, const VyrString& name, const TiXmlElement* element) {
    if (const auto entry = map.find(name); entry != map.end())
        return entry->value;

    const VyrString message =
        VyrString::format("No registered type with name '%s' (Add entry to '%s')\n", name.c_str(), TYPE_MAP_FILE);
    if (element)
        VYR_XML_ERROR(element, "%s", message.c_str());
    // Without an element to blame, the caller gets an empty implementation: "Vector<Foo>" with an
    // unknown "Foo" comes out as "vyrData::Vector<  >".
    VYR_WARNING() << message;
    return {};
}

} // namespace

VyrString getTypeImplementationName(const VyrString& abstractName, TiXmlElement* element,
                                    vyr::SetVector<VyrString>* includes) {
    const TypeMap& map = typeMap();
    // The prefix is read before the kind of the name is known, so a faulty prefix file also stops
    // names that are no pointers.
    const VyrString prefix = element ? getIncludePrefix(element) : VyrString();
    const auto require = [includes](const VyrString& header) {
        if (includes && !header.empty())
            includes->push_back(header);
    };

    // A loop and not a recursion, as the name comes from a file and may nest to any depth.
    std::string opening;
    std::string closing;
    std::string_view name = abstractName;
    // For "Vector<Array<Int>>" the opening grows to "vyrData::Vector< vyrData::Array< " and the
    // closing to " > >". Each pass shortens the name, so the loop ends. Headers are added from the
    // outermost container inwards.
    while (const ContainerKind* kind = containerKindOf(name)) {
        require(kind->include);
        name = elementTypeOf(name, *kind, element);
        opening += VyrString::format("vyrData::%s< ", kind->name);
        closing += " >";
    }

    const VyrString innermost(name);
    const TypeImplementation type =
        name.ends_with(POINTER_SUFFIX) ? implementPointer(innermost, prefix) : lookUp(map, innermost, element);
    require(type.include);
    return opening + type.implementation + closing;
}

VyrString getIncludePrefix(const VyrString& folder) {
    const VyrString path = folder + vyrIO::FileSystem::PATH_SEPARATOR + "includePrefix.xml";
    // A folder need not have the file; its headers then go without a prefix. A file that exists
    // but can't be loaded throws.
    if (!vyrIO::FileSystem::exists(path))
        return {};

    vyr::TiXmlDocument document;
    if (const auto error = vyr::parseDescription(path, document)) {
        const VyrString message =
            VyrString::format("vyr::getIncludePrefix: Could not load xml file '%s'. Error on row %d: %s", path.c_str(),
                              error->row, error->description.c_str());
        std::cerr << message << std::endl;
        throw std::runtime_error(message);
    }

    const TiXmlElement* prefix = document.FirstChildElement("prefix");
    if (!prefix)
        VYR_XML_ERROR(&document);
    // An empty prefix element is an error, unlike a folder without the file.
    if (!prefix->GetText())
        VYR_XML_ERROR(prefix);
    return prefix->GetText();
}

VyrString getIncludePrefix(TiXmlElement* element) {
    return getIncludePrefix(vyr::Model::getFileSystemRoot(element, vyrIO::Environment::COMPONENT_DEV));
}

} // namespace vyrData
