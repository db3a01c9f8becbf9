/*
 * Translates between path texts, files and model paths. The path of a file is what is left of its
 * absolute name without the search folder and the extension, with dots for separators, and its
 * namespace is that path without the last name. The overloads for elements go by the name of the
 * document, so it must have been named after its file.
 */
#include <vyr/Logger.h>
#include <vyr/object/Model.h>
#include <vyr/object/XmlError.h>
#include <vyrIO/FileSystem.h>

#include "vyr/object/Descriptions.h"

#include <string_view>

namespace vyr {

using vyrIO::FileSystem;

namespace {

VyrString withoutLastName(const VyrString& path) {
    const std::size_t point = path.rfind('.');
    return point == VyrString::npos ? VyrString() : path.substr(0, point);
}

} // namespace

void Model::parsePathString(const VyrString& text, Path& path, Name& implementationName) {
    // Only the first colon splits: "a.b:x:y" gives the path "a.b" and the implementation name
    // "x:y". Without a colon the whole text is the path and the name is empty.
    const std::size_t colon = std::string_view(text.c_str()).find(':');
    path = text.substr(0, colon).strip();
    implementationName = colon == VyrString::npos ? VyrString() : text.substr(colon + 1).strip();
}

VyrString Model::getPath(const VyrString& file, SearchList list) {
    constexpr std::string_view LIBRARY_PREFIX = "Components.vyr.";

    const VyrString folder = searchFolderOf(file, list);
    if (folder.empty())
        VYR_ERROR() << "Could not locate component root directory for file \"" << file << '"';

    VyrString path = FileSystem::getAbsolutePath(file);
    // Looking for either character tells an extension from a dot in a folder's name: for
    // "/lib.d/foo" the last hit is the slash, and nothing is cut.
    const std::size_t extension = path.find_last_of("./");
    if (extension != VyrString::npos && path[extension] == '.')
        path.resize(extension);
    else
        VYR_ERROR() << "Could not locate file extension for file \"" << file << '"';

    // With the folder "/p/", the file "/p/Components/vyr/math/Add.x" becomes
    // "Components.vyr.math.Add" and then "math.Add". When no folder was found nothing is erased,
    // and the path is made of the whole absolute name.
    path = VyrString(path.erase(0, folder.size())).replace("/", ".");
    return path.starts_with(LIBRARY_PREFIX) ? path.substr(LIBRARY_PREFIX.size()) : path;
}

VyrString Model::getPath(TiXmlElement* element, SearchList list) {
    return getPath(fileOf(element), list);
}

VyrString Model::getPath(TiXmlElement* element, Name& implementationName, SearchList list) {
    implementationName = element->Attribute("implementation");
    return getPath(element, list);
}

VyrString Model::getNamespace(const VyrString& file, SearchList list) {
    return withoutLastName(getPath(file, list));
}

VyrString Model::getNamespace(TiXmlElement* element, SearchList list) {
    return getNamespace(fileOf(element), list);
}

VyrString Model::getFileSystemRoot(TiXmlElement* element, SearchList list) {
    VyrString folder = searchFolderOf(fileOf(element), list);
    if (folder.empty())
        VYR_XML_ERROR(element, "Could not locate component root directory for file \"%s\"",
                      FileSystem::getAbsolutePath(fileOf(element)).c_str());
    // The separator at the end goes, except when the folder is just "/".
    if (folder.size() > 1)
        folder.pop_back();
    return folder;
}

} // namespace vyr
