#pragma once

#include <tinyxml.h>

// Descriptions are read and written with TinyXML.
namespace vyr {

using ::TiXmlAttribute;
using ::TiXmlBase;
using ::TiXmlDeclaration;
using ::TiXmlDocument;
using ::TiXmlElement;
using ::TiXmlHandle;
using ::TiXmlNode;
using ::TiXmlPrinter;
using ::TiXmlText;

/// The elements directly below a node, for a loop: `for (TiXmlElement* child : ChildElements(element, "Value"))`.
class ChildElements {
public:
    class Iterator {
    public:
        Iterator(TiXmlElement* element, const char* tag) : m_element(element), m_tag(tag) {}

        TiXmlElement* operator*() const { return m_element; }
        bool operator==(const Iterator&) const = default;

        Iterator& operator++() {
            m_element = m_tag ? m_element->NextSiblingElement(m_tag) : m_element->NextSiblingElement();
            return *this;
        }

    private:
        TiXmlElement* m_element;
        const char* m_tag;
    };

    /// Without a tag it gives them all.
    explicit ChildElements(TiXmlNode* parent, const char* tag = nullptr)
        : m_first(tag ? parent->FirstChildElement(tag) : parent->FirstChildElement()), m_tag(tag) {}

    [[nodiscard]] Iterator begin() const { return {m_first, m_tag}; }
    [[nodiscard]] Iterator end() const { return {nullptr, m_tag}; }

private:
    TiXmlElement* m_first;
    const char* m_tag;
};

/// The parent owns the new element.
inline TiXmlElement* appendElement(TiXmlNode* parent, const char* tag) {
    return parent->LinkEndChild(new TiXmlElement(tag))->ToElement();
}

} // namespace vyr
