/*
 * Finds a format from a name such as "Type:format" or from the attributes of an XML element. Both
 * ways split the name with Declaration, then look up the type, then a format of that type. By
 * name, an unknown type gives null; for a type attribute it is an XML error.
 */
#include <vyr/device/Device.h>
#include <vyr/object/XmlError.h>
#include <vyrData/format/AbstractFormat.h>

#include <optional>

namespace vyrData {

using vyr::VyrString;

namespace {

/// "Type" or "Type:format". A container's name is a type's as a whole, whatever stands in its brackets.
struct Declaration {
    // "Real:32bit" splits at the colon, while "Vector<Real:32bit>" stays whole and has no format
    // name. "Real:" has one that is set but empty.
    explicit Declaration(const std::string& text) : isContainer(text.find('<') != std::string::npos) {
        const std::size_t colon = isContainer ? std::string::npos : text.find(':');
        typeName = text.substr(0, colon);
        if (colon != std::string::npos)
            formatName = text.substr(colon + 1);
    }

    bool isContainer;
    VyrString typeName;
    std::optional<VyrString> formatName;
};

const AbstractFormat* getDeclaredFormat(const vyr::TiXmlElement* element, Declaration declaration,
                                        const vyr::Device* device) {
    const AbstractType* type = getType(declaration.typeName);
    if (!type)
        VYR_XML_ERROR(element, "No type named '%s'", declaration.typeName.c_str());

    if (const char* attribute = declaration.isContainer ? nullptr : element->Attribute("format")) {
        if (declaration.formatName)
            VYR_XML_ERROR(element, "Can not have both type:format declaration and separate format attribute");
        declaration.formatName = attribute;
    }

    // A named format wins, then the device's choice, then the type's default. An empty name counts
    // as none here, whereas the lookup by name passes it on to the type.
    const VyrString formatName = declaration.formatName.value_or("");
    const AbstractFormat* format = type->getDefaultFormat();
    if (!formatName.empty())
        format = type->getFormat(formatName);
    else if (device && !declaration.isContainer)
        format = device->getTypeFormat(type);

    if (!format)
        VYR_XML_ERROR(element, "No format named '%s:%s'", declaration.typeName.c_str(), formatName.c_str());
    return format;
}

} // namespace

const AbstractFormat* getFormat(const VyrString& name) {
    const Declaration declaration(name);
    const AbstractType* type = getType(declaration.typeName);
    if (!type)
        return nullptr;
    return declaration.formatName ? type->getFormat(*declaration.formatName) : type->getDefaultFormat();
}

const AbstractFormat* getFormat(vyr::TiXmlElement* element, vyr::Device* device) {
    if (const char* type = element->Attribute("type"))
        return getDeclaredFormat(element, Declaration(type), device);

    // Without a type attribute the value may name the type as a constructor call does: "Foo(1, 2)"
    // gives "Foo".
    const VyrString value = element->Attribute("value") ? element->Attribute("value") : "";
    const std::size_t parenthesis = value.find('(');
    if (parenthesis == VyrString::npos)
        VYR_XML_ERROR(element, "Must specify a type!");

    const VyrString type = value.substr(0, parenthesis);
    // An unknown name before the parenthesis gives null and no error, so the caller has to check
    // the result.
    return getType(type) ? getDeclaredFormat(element, Declaration(type), device) : nullptr;
}

} // namespace vyrData
