/*
 * Turns "State" elements of a kernel file into objects that each set one piece of GL state when
 * applied. State::load picks the class from the "type" and "feature" attributes and leaves
 * capabilities to CapabilityState::load. Names go through the two tables and values are checked
 * during loading, so an unsuitable one throws there. The apply methods then pass the stored values
 * to GL, except that a capability reads its switch anew, since addedToKernel ties it to a kernel
 * parameter.
 */
#include <vyrGL/State.h>

#include <vyr/parameter/ScalarParameter.h>
#include <vyrData/format/AbstractType.h>
#include <vyrData/format/Transformer.h>
#include <vyrData/format/TypeOf.h>
#include <vyrGL/Kernel.h>

#include <GL/glew.h>

#include "vyr/object/Descriptions.h"
#include "vyrGL/NameTable.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

namespace vyrGL {

using vyr::TiXmlElement;
using vyr::VyrString;

namespace {

using detail::find;

/// The enumerants that a "State" element may name.
constexpr detail::NameTable<10> ENUMS = {{
    {"GL_TRUE", GL_TRUE},
    {"GL_FALSE", GL_FALSE},
    {"GL_POINT_SPRITE_ARB", GL_POINT_SPRITE_ARB},
    {"GL_COORD_REPLACE_ARB", GL_COORD_REPLACE_ARB},
    {"GL_POINT", GL_POINT},
    {"GL_LINE", GL_LINE},
    {"GL_FILL", GL_FILL},
    {"GL_FRONT", GL_FRONT},
    {"GL_BACK", GL_BACK},
    {"GL_FRONT_AND_BACK", GL_FRONT_AND_BACK},
}};

/// The capabilities that a "Capability" state may switch.
constexpr detail::NameTable<7> CAPABILITIES = {{
    {"GL_CULL_FACE", GL_CULL_FACE},
    {"GL_BLEND", GL_BLEND},
    {"GL_LIGHTING", GL_LIGHTING},
    {"GL_TEXTURE_2D", GL_TEXTURE_2D},
    {"GL_POINT_SPRITE_ARB", GL_POINT_SPRITE_ARB},
    {"GL_VERTEX_PROGRAM_POINT_SIZE_ARB", GL_VERTEX_PROGRAM_POINT_SIZE_ARB},
    {"GL_DEPTH_TEST", GL_DEPTH_TEST},
}};

const char* requireText(const TiXmlElement* element, const char* attribute) {
    // The formatted message is a temporary that lives until the call returns, so its c_str() stays
    // valid for as long as it is needed.
    return vyr::requireAttribute(element, attribute,
                                 VyrString::format("Could not get attribute '%s'", attribute).c_str());
}

/// The GL value of the enumerant that the attribute names.
std::uint32_t parseEnum(const char* attribute, const TiXmlElement* element) {
    const char* name = requireText(element, attribute);
    if (const std::uint32_t* value = find(ENUMS, name))
        return *value;
    throw std::runtime_error(VyrString::format("Unknown OpenGL enum: %s", name));
}

// Reads the attribute once more for the message, so it has to be present already. A polygon mode
// of GL_TRUE gives "glPolygonMode can not take GL_TRUE as its 'mode'".
[[noreturn]] void refuse(std::string_view feature, const char* attribute, const TiXmlElement* element) {
    throw std::runtime_error(VyrString::format("%s can not take %s as its '%s'", VyrString(feature).c_str(),
                                               element->Attribute(attribute), attribute));
}

/// The same for a feature that takes only some of them, since another would be a GL error at the draw.
std::uint32_t parseEnum(std::string_view feature, const char* attribute, const TiXmlElement* element,
                        std::initializer_list<std::uint32_t> accepted) {
    // A name missing from ENUMS throws in this call. One that is in the table but does not suit
    // the feature gets past it and is refused below.
    const std::uint32_t value = parseEnum(attribute, element);
    if (std::find(accepted.begin(), accepted.end(), value) == accepted.end())
        refuse(feature, attribute, element);
    return value;
}

/// The attribute's text read as one element of the type's default format, such as a double for "Real".
template <typename T>
T parseValue(const char* attribute, const TiXmlElement* element) {
    const VyrString text = requireText(element, attribute);
    const vyrData::AbstractType* type = vyrData::getType<T>();
    T value{};
    // The "ascii" side is a whole string object, hence the address of text and a count of 1. T has
    // to match the default format in memory, because the result is written straight into value.
    vyrData::getTransformer(type->getDefaultFormat(), type->getFormat("ascii"))(&value, &text, 1);
    return value;
}

/// A point size or a line width, which GL refuses unless it is above 0.
float parseWidth(std::string_view feature, const TiXmlElement* element) {
    const auto width = static_cast<float>(parseValue<double>("value", element));
    // Tested after the narrowing to float, so that 1e-60, which becomes 0, and 1e60, which becomes
    // infinity, are refused too. The negated form also catches NaN, for which every comparison is
    // false.
    if (!(width > 0 && std::isfinite(width)))
        refuse(feature, "value", element);
    return width;
}

} // namespace

State::State(const VyrString& name) : Object(vyr::Name(name), nullptr) {}

State* State::load(TiXmlElement* element, vyr::Device* /*device*/) {
    const std::string_view type = requireText(element, "type");
    if (type == "Capability")
        return CapabilityState::load(element);
    // The type is settled before "feature" is asked for, so an unknown type is reported as such
    // even when the element has no feature.
    if (type != "Setting" && type != "Setting2" && type != "Setting3")
        throw std::runtime_error(VyrString::format("Unknown State type: '%s' in '%s'", VyrString(type).c_str(),
                                                   vyr::fileOf(element).c_str()));

    const std::string_view feature = requireText(element, "feature");
    // The number in the type matches the argument count of the GL call: "Setting" for one,
    // "Setting2" for two, "Setting3" for three. A known feature under another type, such as
    // glLineWidth under "Setting2", ends in the throw at the bottom.
    if (type == "Setting" && feature == "glPointSize")
        return new PointSizeState(parseWidth(feature, element));
    if (type == "Setting" && feature == "glLineWidth")
        return new LineWidthState(parseWidth(feature, element));
    if (type == "Setting" && feature == "glDepthMask")
        return new DepthMaskState(static_cast<std::uint8_t>(parseEnum(feature, "value", element, {GL_TRUE, GL_FALSE})));
    if (type == "Setting2" && feature == "glPolygonMode") {
        // Read in a statement of its own because C++ does not fix the order in which arguments are
        // evaluated. With both attributes wrong, the face is the one reported.
        const std::uint32_t face = parseEnum(feature, "face", element, {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK});
        return new PolygonModeState(face, parseEnum(feature, "mode", element, {GL_POINT, GL_LINE, GL_FILL}));
    }
    if (type == "Setting3" && feature == "glTexEnvi") {
        // The last GL argument is read first, so an element with several wrong values reports
        // "value3" before "value2" and "value1".
        const auto parameter = static_cast<std::int32_t>(parseEnum(feature, "value3", element, {GL_TRUE, GL_FALSE}));
        const std::uint32_t parameterName = parseEnum(feature, "value2", element, {GL_COORD_REPLACE_ARB});
        return new TexEnvState(parseEnum(feature, "value1", element, {GL_POINT_SPRITE_ARB}), parameterName, parameter);
    }
    throw std::runtime_error(
        VyrString::format("Unknown %s feature '%s'", VyrString(type).c_str(), VyrString(feature).c_str()));
}

CapabilityState::CapabilityState(std::uint32_t capability, const VyrString& valueName, const VyrString& bindPath,
                                 bool enabled)
    : State("CapabilityState"), m_capability(capability), m_value(new vyr::Value<bool>(valueName, enabled, bindPath)) {}

CapabilityState* CapabilityState::load(TiXmlElement* element) {
    const char* name = vyr::requireAttribute(element, "capability", "Capability does not have a name!");
    // Naming a capability is enough to switch it on: without a "value" attribute, GL_BLEND is
    // enabled.
    const bool enabled = element->Attribute("value") ? parseValue<bool>("value", element) : true;
    const char* bindPath = element->Attribute("bind");
    const std::uint32_t* capability = find(CAPABILITIES, name);
    if (!capability)
        throw std::runtime_error(
            VyrString::format("Unknown OpenGL capability: %s in '%s'", name, vyr::fileOf(element).c_str()));
    // The capability's name also becomes the name of the value, and through it that of the
    // parameter made in addedToKernel.
    return new CapabilityState(*capability, name, bindPath ? bindPath : "", enabled);
}

// Fetches the value at each call, so a change to the bound parameter shows at the next apply
// without loading the state again.
void CapabilityState::apply() {
    if (m_value->get())
        glEnable(m_capability);
    else
        glDisable(m_capability);
}

// The parameter takes over the bind path, which it looks up from the kernel outwards, and the value follows whatever
// the parameter is bound to from then on.
void CapabilityState::addedToKernel(Kernel* kernel) {
    const vyr::Path bindPath = m_value->getBindPath();
    // The state's current setting is handed over as text to be the parameter's default, so the
    // "value" attribute still counts when there is no bind path.
    auto* parameter = new vyr::ScalarParameter(m_value->getName(), m_value->getFormat(), vyr::Parameter::READ,
                                               m_value->get() ? "true" : "false");
    if (!bindPath.empty())
        parameter->bind(bindPath);
    kernel->addParameter(parameter);
    m_value->bind(parameter->getValue());
}

PointSizeState::PointSizeState(float size) : State("PointSizeState"), m_size(size) {}

void PointSizeState::apply() {
    glPointSize(m_size);
}

LineWidthState::LineWidthState(float width) : State("LineWidthState"), m_width(width) {}

void LineWidthState::apply() {
    glLineWidth(m_width);
}

DepthMaskState::DepthMaskState(std::uint8_t flag) : State("DepthMaskState"), m_flag(flag) {}

// A flag of 0 stops writes to the depth buffer, and clears of it as well, but leaves the depth
// test itself to the GL_DEPTH_TEST capability.
void DepthMaskState::apply() {
    glDepthMask(m_flag);
}

TexEnvState::TexEnvState(std::uint32_t target, std::uint32_t parameterName, std::int32_t parameter)
    : State("TexEnvState"), m_target(target), m_parameterName(parameterName), m_parameter(parameter) {}

// With the arguments that State::load accepts, this switches whether GL generates texture
// coordinates across a point sprite. It acts on the texture unit that is active at the time of the
// call.
void TexEnvState::apply() {
    glTexEnvi(m_target, m_parameterName, m_parameter);
}

PolygonModeState::PolygonModeState(std::uint32_t face, std::uint32_t mode)
    : State("PolygonModeState"), m_face(face), m_mode(mode) {}

// Setting GL_FRONT leaves the mode of back faces as it was, so two states can give the two sides
// different modes.
void PolygonModeState::apply() {
    glPolygonMode(m_face, m_mode);
}

} // namespace vyrGL
