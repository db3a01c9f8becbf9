#include <vyrGL/State.h>

#include <vyr/object/XmlError.h>
#include <vyr/parameter/ScalarParameter.h>
#include <vyrData/format/AbstractType.h>
#include <vyrData/format/Transformer.h>
#include <vyrData/format/TypeOf.h>
#include <vyrGL/Kernel.h>

#include <GL/glew.h>

#include "vyr/object/Descriptions.h"

#include <array>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace vyrGL {

using vyr::TiXmlElement;
using vyr::VyrString;

namespace {

using EnumTable = std::array<std::pair<std::string_view, std::uint32_t>, 10>;

/// The enumerants that a "State" element may name.
constexpr EnumTable ENUMS = {{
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
constexpr std::array<std::pair<std::string_view, std::uint32_t>, 7> CAPABILITIES = {{
    {"GL_CULL_FACE", GL_CULL_FACE},
    {"GL_BLEND", GL_BLEND},
    {"GL_LIGHTING", GL_LIGHTING},
    {"GL_TEXTURE_2D", GL_TEXTURE_2D},
    {"GL_POINT_SPRITE_ARB", GL_POINT_SPRITE_ARB},
    {"GL_VERTEX_PROGRAM_POINT_SIZE_ARB", GL_VERTEX_PROGRAM_POINT_SIZE_ARB},
    {"GL_DEPTH_TEST", GL_DEPTH_TEST},
}};

/// Names are compared exactly: "gl_true" is not "GL_TRUE".
template <std::size_t N>
const std::uint32_t* find(const std::array<std::pair<std::string_view, std::uint32_t>, N>& table,
                          std::string_view name) {
    for (const auto& [each, value] : table) {
        if (each == name)
            return &value;
    }
    return nullptr;
}

const char* requireText(const TiXmlElement* element, const char* attribute) {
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

/// The attribute's text read as one element of the type's default format, such as a double for "Real".
template <typename T>
T parseValue(const char* attribute, const TiXmlElement* element) {
    const VyrString text = requireText(element, attribute);
    const vyrData::AbstractType* type = vyrData::getType<T>();
    T value{};
    vyrData::getTransformer(type->getDefaultFormat(), type->getFormat("ascii"))(&value, &text, 1);
    return value;
}

} // namespace

State::State(const VyrString& name) : Object(vyr::Name(name), nullptr) {}

State* State::load(TiXmlElement* element, vyr::Device* /*device*/) {
    const std::string_view type = requireText(element, "type");
    if (type == "Capability")
        return CapabilityState::load(element);

    const std::string_view feature = type == "Setting" || type == "Setting2" || type == "Setting3"
                                         ? requireText(element, "feature")
                                         : std::string_view();
    if (type == "Setting") {
        if (feature == "glPointSize")
            return new PointSizeState(static_cast<float>(parseValue<double>("value", element)));
        if (feature == "glLineWidth")
            return new LineWidthState(static_cast<float>(parseValue<double>("value", element)));
        if (feature == "glDepthMask")
            return new DepthMaskState(static_cast<std::uint8_t>(parseEnum("value", element)));
    } else if (type == "Setting2") {
        if (feature == "glPolygonMode") {
            const std::uint32_t face = parseEnum("face", element);
            return new PolygonModeState(face, parseEnum("mode", element));
        }
    } else if (type == "Setting3") {
        if (feature == "glTexEnvi") {
            const auto parameter = static_cast<std::int32_t>(parseEnum("value3", element));
            const std::uint32_t parameterName = parseEnum("value2", element);
            return new TexEnvState(parseEnum("value1", element), parameterName, parameter);
        }
    } else {
        throw std::runtime_error(VyrString::format("Unknown State type: '%s' in '%s'", VyrString(type).c_str(),
                                                   vyr::fileOf(element).c_str()));
    }
    throw std::runtime_error(
        VyrString::format("Unknown %s feature '%s'", VyrString(type).c_str(), VyrString(feature).c_str()));
}

CapabilityState::CapabilityState(std::uint32_t capability, const VyrString& valueName, const VyrString& bindPath,
                                 bool enabled)
    : State("CapabilityState"), m_capability(capability), m_value(new vyr::Value<bool>(valueName, enabled, bindPath)) {}

CapabilityState* CapabilityState::load(TiXmlElement* element) {
    const char* name = vyr::requireAttribute(element, "capability", "Capability does not have a name!");
    const bool enabled = element->Attribute("value") ? parseValue<bool>("value", element) : true;
    const char* bindPath = element->Attribute("bind");
    const std::uint32_t* capability = find(CAPABILITIES, name);
    if (!capability)
        throw std::runtime_error(
            VyrString::format("Unknown OpenGL capability: %s in '%s'", name, vyr::fileOf(element).c_str()));
    return new CapabilityState(*capability, name, bindPath ? bindPath : "", enabled);
}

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

void DepthMaskState::apply() {
    glDepthMask(m_flag);
}

TexEnvState::TexEnvState(std::uint32_t target, std::uint32_t parameterName, std::int32_t parameter)
    : State("TexEnvState"), m_target(target), m_parameterName(parameterName), m_parameter(parameter) {}

void TexEnvState::apply() {
    glTexEnvi(m_target, m_parameterName, m_parameter);
}

PolygonModeState::PolygonModeState(std::uint32_t face, std::uint32_t mode)
    : State("PolygonModeState"), m_face(face), m_mode(mode) {}

void PolygonModeState::apply() {
    glPolygonMode(m_face, m_mode);
}

} // namespace vyrGL
