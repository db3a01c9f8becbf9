/*
 * Moves values to and from text and XML. toText converts the element through its type's ascii
 * format, toTextOrWarn adds a warning when there is no such conversion, and textToStore further
 * leaves out object addresses; save and snapshot build on the last. In the other direction, load
 * makes a value from an element's attributes, and configure then applies its path and its value
 * text, which goes through setExpression.
 */
#include <vyr/Logger.h>
#include <vyr/object/XmlError.h>
#include <vyr/object/XmlLoaderRegistrator.h>
#include <vyr/value/AbstractValue.h>

#include "vyr/object/Descriptions.h"
#include "vyr/value/Expressions.h"

#include <iostream>

namespace vyr {

namespace {

const XmlLoaderRegistrator s_loader("Value", &AbstractValue::load);

} // namespace

/// Nothing when there is no element, or no way to turn it into text.
std::optional<VyrString> AbstractValue::toText() const {
    const auto convert = isValid() ? vyrData::getTransformer(getType()->getFormat("ascii"), m_format) : nullptr;
    if (!convert)
        return std::nullopt;
    // The elements of an ascii format are VyrStrings, so the text itself is the target when one
    // element is converted.
    VyrString text;
    convert(&text, ptr(), 1);
    return text;
}

std::optional<VyrString> AbstractValue::toTextOrWarn() const {
    std::optional<VyrString> text = toText();
    if (!text && isValid())
        VYR_WARNING() << "Can not print value of type '" << getType()->getName()
                      << "' to String, no ascii format available";
    return text;
}

// An object's address means nothing in another run, and cannot be read back. Applying a snapshot would even give it to
// the object that a pointer points to, as that object's value.
std::optional<VyrString> AbstractValue::textToStore() const {
    static const vyrData::AbstractFormat* const s_addressFormat = vyrData::getFormat<Object*>();
    return m_format == s_addressFormat ? std::nullopt : toTextOrWarn();
}

void AbstractValue::getAsAscii(VyrString& text) const {
    // Without a conversion the caller's text stays as it was.
    text = toTextOrWarn().value_or(text);
}

std::ostream& operator<<(std::ostream& stream, const AbstractValue& value) {
    if (!value.isValid())
        return stream << "NaN";
    if (const auto text = value.toText())
        return stream << *text;
    return stream << '\'' << value.getType()->getName() << ": No ascii format'";
}

void AbstractValue::print() const {
    std::cout << *this << std::endl;
}

void AbstractValue::describe(std::ostream& stream) const {
    // The checks go from a missing element to a missing conversion, so the output names the first
    // thing that is lacking.
    if (!isValid())
        stream << " value='<NULL>' ";
    else if (!getType()->getFormat("ascii"))
        stream << "<no Ascii format for type " << getType()->getName() << "> ";
    else if (!getType()->getDefaultFormat())
        stream << "<no source format for type " << getType()->getName() << ", very odd> ";
    else if (const auto text = toText())
        stream << "type=" << m_format->fullName() << ", value=" << *text;
    else
        stream << "<no Ascii transformer for type " << getType()->getName() << "> ";

    if (m_source) {
        stream << " bound to " << m_source->getPath() << ' ';
        if (m_source->isValid())
            stream << '(' << m_source->toTextOrWarn().value_or("") << ") ";
    }
    if (!m_bindPath.empty())
        stream << " bindPath='" << m_bindPath << "' ";
}

// "@Foo.bar" becomes "@Foo_bar", loses its first character and ends as "foo_bar"; only a capital
// from A to Z is lowered.
VyrString AbstractValue::generateName(const VyrString& bindText) {
    VyrString name = bindText.replace(".", "_");
    name.erase(0, 1);
    if (!name.empty() && name.front() >= 'A' && name.front() <= 'Z')
        name.front() += 'a' - 'A';
    return name;
}

AbstractValue* AbstractValue::load(TiXmlElement* element, Device* /*device*/) {
    if (element->Attribute("fn"))
        VYR_XML_ERROR(element, "TODO New function syntax...");
    VyrString name = requireAttribute(element, "name", "Value does not have a name!");

    VyrString expression = expressionInBindText(element->Attribute("bind"));
    // Without a "bind", a name that starts with "@" is itself the path: it becomes the expression,
    // and the value is called by the name generated from it.
    if (!element->Attribute("bind") && name.starts_with('@'))
        expression = std::exchange(name, generateName(name));

    // Without a "type" the format is null, and a bare literal then has no type to be read as.
    const vyrData::AbstractFormat* format = element->Attribute("type") ? vyrData::getFormat(element, nullptr) : nullptr;
    ref_ptr<AbstractValue> value = new AbstractValue(name, format, expression);
    value->configure(element);
    return value.release();
}

void AbstractValue::configure(TiXmlElement* element) {
    if (const char* path = element->Attribute("bind"))
        bind(Path(path));
    if (const char* expression = element->Attribute("value"))
        setExpression(expression);
}

void AbstractValue::save(TiXmlElement* parent) const {
    TiXmlElement* element = appendElement(parent, "Value");
    element->SetAttribute("name", getName().c_str());
    // A bound value is saved with both its present text and its path; one without text still keeps
    // its name.
    if (const auto text = textToStore())
        element->SetAttribute("value", *text);
    if (!m_bindPath.empty())
        element->SetAttribute("bind", m_bindPath.c_str());
}

void AbstractValue::snapshot(TiXmlNode* parent, const VyrString& /*folder*/) const {
    // A value with a source gets its content from there, so only unbound values are recorded, and
    // one without text adds no element.
    const auto text = m_source ? std::nullopt : textToStore();
    if (!text)
        return;
    TiXmlElement* element = appendElement(parent, "Value");
    element->SetAttribute("instance", getName().c_str());
    element->SetAttribute("value", *text);
}

} // namespace vyr
