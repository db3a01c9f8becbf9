#include "vyrIO/Registry.h"

#include <vyr/Logger.h>
#include <vyrIO/FileSystem.h>

#include "platform/Files.h"
#include "vyr/XmlParsing.h"

#include <cstdlib>
#include <string_view>

namespace vyrIO {

using vyr::VyrString;

namespace {

VyrString locateRegistry() {
    if (const char* file = std::getenv("VYR_REGISTRY"); file && *file)
        return FileSystem::getAbsolutePath(file);
    return vyr::platform::libraryFolder() + "/vyr/registry.xml";
}

bool hasAttribute(const TiXmlElement& element, const char* name, std::string_view expected) {
    const char* value = element.Attribute(name);
    return value && value == expected;
}

const TiXmlElement* findChild(const TiXmlElement* parent, const char* tag, std::string_view name) {
    const TiXmlElement* child = parent ? parent->FirstChildElement(tag) : nullptr;
    while (child && !hasAttribute(*child, "name", name))
        child = child->NextSiblingElement(tag);
    return child;
}

} // namespace

Registry::Registry() : m_file(locateRegistry()) {
    if (!FileSystem::exists(m_file))
        return;
    VyrString text;
    readFile(text, m_file);
    if (const auto error = vyr::parseXml(text, m_document)) {
        VYR_WARNING() << "Unable to read registry '" << m_file << "', error on row " << error->row << ": "
                      << error->description;
        m_document.Clear();
    }
}

bool Registry::hasKey(const VyrString& key) const {
    return findKey(key) != nullptr;
}

std::optional<VyrString> Registry::readText(const VyrString& key, const char* name) const {
    const TiXmlElement* value = findChild(findKey(key), "value", name);
    const char* data = value ? value->Attribute("data") : nullptr;
    if (!data)
        return std::nullopt;
    if (hasAttribute(*value, "type", "string"))
        return data;
    if (!hasAttribute(*value, "type", "folder"))
        return std::nullopt;

    const VyrString folder = FileSystem::convertToNativeFilePath(data);
    return FileSystem::isAbsolute(folder) ? folder : FileSystem::getAbsolutePath(FileSystem::getPath(m_file) + folder);
}

const TiXmlElement* Registry::findKey(const VyrString& key) const {
    return findChild(m_document.FirstChildElement("registry"), "key", key);
}

} // namespace vyrIO
