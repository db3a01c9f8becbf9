#include <vyrGL/Kernel.h>

#include <vyr/Initializer.h>
#include <vyr/Logger.h>
#include <vyr/object/Model.h>
#include <vyr/object/XmlError.h>
#include <vyr/parameter/ArrayParameter.h>
#include <vyr/parameter/ScalarParameter.h>
#include <vyr/scheduler/Thread.h>
#include <vyrData/format/AbstractType.h>
#include <vyrData/format/TypeOf.h>
#include <vyrGL/Context.h>
#include <vyrGL/Device.h>
#include <vyrIO/Environment.h>
#include <vyrIO/FileSystem.h>

#include "vyr/object/Descriptions.h"
#include "vyrGL/GlCheck.h"
#include "vyrGL/InfoLog.h"
#include "vyrGL/NameTable.h"

#include <charconv>
#include <initializer_list>
#include <iostream>
#include <stdexcept>
#include <string_view>

namespace vyrGL {

using vyr::ArrayParameter;
using vyr::ChildElements;
using vyr::ScalarParameter;
using vyr::TiXmlElement;
using vyr::VyrString;

namespace {

// Hands ClassModel to the registrar while static objects are initialized, before anything here is
// called.
const vyr::InitializerRegistrator s_model(&Kernel::ClassModel);

constexpr std::string_view KERNEL_FILE_ENDING = ".vyrKernel";
// Both shader files share one base path and differ only in these endings, which build appends.
constexpr std::string_view VERTEX_ENDING = ".vert";
constexpr std::string_view FRAGMENT_ENDING = ".frag";

constexpr detail::NameTable<6> PRIMITIVES = {{
    {"Points", GL_POINTS},
    {"Lines", GL_LINES},
    {"LineStrip", GL_LINE_STRIP},
    {"Triangles", GL_TRIANGLES},
    {"TriangleStrip", GL_TRIANGLE_STRIP},
    {"Quads", GL_QUADS},
}};

/// How many numbers an attribute array takes from each row of its type. Of other types the rows are no numbers that a
/// shader could read.
constexpr detail::NameTable<13> COMPONENT_COUNTS = {{
    {"Real", 1},
    {"Int", 1},
    {"UInt", 1},
    {"EntityPtr", 1},
    {"Vec2", 2},
    {"Vec2i", 2},
    {"Vec2u", 2},
    {"Vec3", 3},
    {"Vec3i", 3},
    {"Vec3u", 3},
    {"Vec4", 4},
    {"Vec4i", 4},
    {"Vec4u", 4},
}};

/// The file's own name without the ending of kernel files, made absolute, so that the shaders beside it are found
/// wherever the process was started.
VyrString sourcePathOf(const TiXmlElement* element) {
    VyrString file = vyrIO::FileSystem::getAbsolutePath(vyr::fileOf(element));
    // "/kernels/Lines.vyrKernel" becomes "/kernels/Lines", to which build adds the shader endings.
    // A file with another ending keeps its whole name.
    if (file.ends_with(KERNEL_FILE_ENDING))
        file.resize(file.size() - KERNEL_FILE_ENDING.size());
    return file;
}

/// A relative path is a dotted resource path, whose vertex shader is looked up on the component search paths.
/// Empty when it is not found.
VyrString findSources(const VyrString& sourcePath) {
    // An absolute path is returned as it is, without a test that the shaders exist.
    if (vyrIO::FileSystem::isAbsolute(sourcePath))
        return sourcePath;
    // "shapes.Points" is searched for as "shapes/Points.vert" where the separator is a slash.
    const VyrString converted = VyrString(sourcePath).replace(".", vyrIO::FileSystem::PATH_SEPARATOR);
    const VyrString found = vyrIO::Environment::instance()->findComponent(converted + VyrString(VERTEX_ENDING));
    if (found.empty())
        VYR_WARNING() << "Unable to locate shader source '" << converted << "'";
    if (!vyrIO::FileSystem::readable(found))
        VYR_WARNING() << "'" << found << "' is not readable.";
    // The ending is cut off again, so that the result is a base path for both shaders.
    return found.empty() ? found : VyrString(found.substr(0, found.size() - VERTEX_ENDING.size()));
}

/// GL keeps the names that begin with "gl_" for itself, and refuses to bind them.
const char* attributeVariableName(const TiXmlElement* element) {
    const char* name = vyr::requireAttribute(element, "variableName", "Attribute does not have a variable name!");
    if (std::string_view(name).starts_with("gl_"))
        VYR_XML_ERROR(element, "The variable name of an attribute may not begin with 'gl_': '%s'", name);
    return name;
}

/// "numInstances", optional, which draws without instancing while it is 0.
ScalarParameter* addInstancesParameter(vyr::Task& kernel) {
    auto* parameter = new ScalarParameter("numInstances", vyrData::getFormat<std::uint32_t>(), vyr::Parameter::READ);
    kernel.addParameter(parameter);
    // Not required, so a kernel can run while nothing is bound to it; drawing then reads it as 0.
    parameter->setRequired(false);
    return parameter;
}

} // namespace

vyr::Model* Kernel::ClassModel() {
    static vyr::Model* const s_classModel = vyr::createBuiltinModel("vyrGL.Kernel", vyr::Kernel::ClassModel());
    return s_classModel;
}

// Only the name is read when there is no context: the dummy kernel gets none of the parameters or
// states that the element describes.
Kernel* Kernel::load(TiXmlElement* element, vyr::Device* device) {
    const char* name = vyr::requireAttribute(element, "name", "Must specify a name for the kernel!");
    if (!hasContext())
        return new Kernel(vyr::Name(name));

    const char* sourcePath = element->Attribute("sourcePath");
    // The reference owns the kernel while configure and build may throw, and release hands it to
    // the caller once both are done. An explicit sourcePath takes precedence over the place of the
    // kernel file.
    vyr::ref_ptr<Kernel> kernel = new Kernel(vyr::Name(name), device, sourcePath ? sourcePath : sourcePathOf(element));
    kernel->configure(element);
    // The constructor has already built the program if it had a path, but before any attribute was
    // known. Locations bound to a program count only from its next link, so it has to be linked
    // again after configure.
    kernel->build(device);
    return kernel.release();
}

Kernel::Kernel(const vyr::Name& name, vyr::Device* device, const VyrString& sourcePath)
    : vyr::Kernel(name, device, [this] { dispatch(); }) {
    setModel(ClassModel());
    // A GL context is current on one thread at a time, so dispatches are tied to the main thread.
    setTargetThread(vyr::Thread::getMainThread());
    m_instances = addInstancesParameter(*this);
    // An empty path leaves the kernel without a program for now; build can still be called later.
    if (sourcePath.empty())
        return;
    m_sourcePath = findSources(sourcePath);
    build(device);
}

// The dummy kernel has no device and dispatches to voidDispatch. It still gets "numInstances", so
// m_instances is set in both kinds of kernel.
Kernel::Kernel(const vyr::Name& name) : vyr::Kernel(name, nullptr, [this] { voidDispatch(); }) {
    setModel(ClassModel());
    setTargetThread(vyr::Thread::getMainThread());
    m_instances = addInstancesParameter(*this);
}

// Without a context the program went with it, and so did the shaders.
Kernel::~Kernel() {
    if (m_program != 0 && hasContext()) {
        // The shader members outlive this body, so their names can still be used for detaching.
        for (const Shader* shader : std::initializer_list<const Shader*>{&m_vertexShader, &m_fragmentShader}) {
            if (shader->getImplementation() != 0)
                glDetachShader(m_program, shader->getImplementation());
        }
        glDeleteProgram(m_program);
        VYR_GL_CHECK();
    }
    // Done with or without a context, since the parameters' bindings do not depend on GL.
    for (vyr::Parameter* parameter : getParameters())
        parameter->unbind();
}

// The order matters for the attributes: their place in m_attributes becomes their GL location, and
// the first array among them gives the vertex count. Two Attribute elements and one
// SharedAttribute get the locations 0, 1 and 2, wherever they stand among each other in the XML.
void Kernel::configure(TiXmlElement* element) {
    parsePrimitive(element);
    for (TiXmlElement* child : ChildElements(element, "State"))
        parseState(child);
    for (TiXmlElement* child : ChildElements(element, "Uniform"))
        addUniform(child);
    for (TiXmlElement* child : ChildElements(element, "Attribute"))
        addAttribute(child);
    for (TiXmlElement* child : ChildElements(element, "SharedAttribute"))
        addSharedAttribute(child);
    if (TiXmlElement* indices = element->FirstChildElement("Indices")) {
        const char* bindPath = indices->Attribute("bind");
        const vyrData::AbstractFormat* format = vyrData::getFormat(indices, Device::instance());
        // An indices parameter from an earlier configuration is taken off first, so that the
        // kernel does not end up with two of that name.
        if (m_indices)
            removeParameter(m_indices);
        m_indices = new ArrayParameter("indices", format, vyr::Parameter::READ, vyr::Path(bindPath ? bindPath : ""));
        addParameter(m_indices);
    }
    // The attribute sets an expression on the parameter made by the constructor and adds no second
    // one.
    if (const char* count = element->Attribute("numInstances"))
        m_instances->setExpression(count);
}

void Kernel::parsePrimitive(TiXmlElement* element) {
    const std::string_view primitive = vyr::requireAttribute(element, "primitive", "No primitive type specified!");
    const auto* entry =
        std::find_if(PRIMITIVES.begin(), PRIMITIVES.end(), [&](const auto& each) { return each.first == primitive; });
    if (entry == PRIMITIVES.end())
        throw std::runtime_error(VyrString::format("Unknown rendering primitive: '%s' in '%s'",
                                                   VyrString(primitive).c_str(), vyr::fileOf(element).c_str()));
    m_primitive = entry->second;

    // Reset before parsing, so a missing attribute means 1 and not the value of an earlier
    // configuration.
    m_primitivesPerElement = 1;
    if (const char* factor = element->Attribute("numPrimitivesPerElement")) {
        const std::string_view text = factor;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), m_primitivesPerElement);
        // The number must take up the whole text: "36" passes, while "36x" stops short of the end
        // and an empty text gives an error code.
        if (error != std::errc() || end != text.data() + text.size())
            VYR_XML_ERROR(element, "numPrimitivesPerElement is no whole number: '%s'", factor);
    }
}

void Kernel::parseState(TiXmlElement* element) {
    const vyr::ref_ptr<State> state = State::load(element, getDevice());
    addState(state);
}

// A null state is ignored. The state is already in the list when it is told of the kernel, and the
// list's order is the order in which states are applied.
void Kernel::addState(State* state) {
    if (!state)
        return;
    m_states.push_back(state);
    state->addedToKernel(this);
}

void Kernel::addUniform(TiXmlElement* element) {
    const char* variableName = vyr::requireAttribute(element, "variableName", "Uniform does not have a variable name!");
    const vyr::ref_ptr<ScalarParameter> parameter = ScalarParameter::load(element, getDevice());
    addParameter(parameter);
    // The location 0 is a placeholder until locateUniforms asks the linked program. The component
    // count of 1 is not used for uniforms.
    m_uniforms.push_back({0, 1, variableName, parameter.get(), nullptr});
}

void Kernel::addAttribute(TiXmlElement* element) {
    const VyrString name = vyr::requireAttribute(element, "name", "Attribute does not have a name!");
    const char* bindPath = element->Attribute("bind");
    const char* variableName = attributeVariableName(element);
    const vyrData::AbstractFormat* format = vyrData::getFormat(element, Device::instance());
    // The count comes from the type's name and not from its format, so "Vec3" gives 3 for 32-bit
    // and 64-bit rows alike.
    const std::uint32_t* componentCount = detail::find(COMPONENT_COUNTS, format->getType()->getName().c_str());
    if (!componentCount)
        VYR_XML_ERROR(element, "Attribute '%s' has the type '%s', whose rows a shader can not read", name.c_str(),
                      format->getType()->getName().c_str());

    const vyr::ref_ptr<ArrayParameter> parameter =
        new ArrayParameter(name, format, vyr::Parameter::READ, vyr::Path(bindPath ? bindPath : ""));
    addParameter(parameter);
    // An attribute "offset" with a divisor gets a second parameter, "offset_divisor". Without one
    // the reference stays null, which drawing takes as advancing once per vertex.
    vyr::ref_ptr<ScalarParameter> divisor;
    if (const char* expression = element->Attribute("divisor")) {
        divisor = new ScalarParameter(name + "_divisor", vyrData::getFormat<std::uint32_t>(), vyr::Parameter::READ,
                                      expression);
        addParameter(divisor);
    }
    m_attributes.push_back({0, *componentCount, variableName, parameter.get(), divisor});
}

void Kernel::addSharedAttribute(TiXmlElement* element) {
    const char* variableName = attributeVariableName(element);
    const vyr::ref_ptr<ScalarParameter> parameter = ScalarParameter::load(element, getDevice());
    addParameter(parameter);
    // Drawing tells a shared attribute from an array by the class of its parameter, so a
    // ScalarParameter is enough to mark it.
    m_attributes.push_back({0, 1, variableName, parameter.get(), nullptr});
}

// The link status is read before the uniforms are looked up, since looking them up in a program that did not link is
// a GL error.
void Kernel::build(vyr::Device* /*device*/) {
    // Shaders are compiled and attached only while there is no program. A repeated build keeps
    // them and just binds the attributes and links anew.
    if (m_program == 0) {
        m_vertexShader.build(m_sourcePath + VyrString(VERTEX_ENDING));
        m_fragmentShader.build(m_sourcePath + VyrString(FRAGMENT_ENDING));
        m_program = glCreateProgram();
        glAttachShader(m_program, m_vertexShader.getImplementation());
        glAttachShader(m_program, m_fragmentShader.getImplementation());
    }
    // glBindAttribLocation takes effect at the next link, so this has to come before
    // glLinkProgram.
    locateAttributes();
    glLinkProgram(m_program);

    GLint linked = GL_FALSE;
    glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        std::cerr << __FILE__ << ':' << __LINE__ << ": Failed to link shader program: "
                  << detail::infoLog(m_program, glGetProgramiv, glGetProgramInfoLog) << std::endl;
        // The program is dropped and m_program set to 0, so the next build compiles and attaches
        // from the start. The uniforms get -1, a location for which GL ignores uploads.
        glDeleteProgram(m_program);
        m_program = 0;
        for (Binding& uniform : m_uniforms)
            uniform.location = -1;
    } else {
        locateUniforms();
    }
    VYR_GL_CHECK();
}

void Kernel::locateAttributes() {
    GLint maximum = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &maximum);
    // Locations run from 0 to maximum - 1. With a maximum of 16, a seventeenth attribute would
    // need location 16, so the kernel is refused before any is bound.
    if (m_attributes.size() > static_cast<std::size_t>(maximum))
        throw std::runtime_error(
            VyrString::format("The GL kernel '%s' has %zu attributes, more than the %d that GL takes",
                              getPath().c_str(), m_attributes.size(), static_cast<int>(maximum)));
    for (std::size_t index = 0; index < m_attributes.size(); ++index) {
        Binding& attribute = m_attributes[index];
        // The index is chosen here and not queried from the program, so the location is known even
        // for a name that the shader does not use.
        glBindAttribLocation(m_program, static_cast<GLuint>(index), attribute.variableName.c_str());
        attribute.location = static_cast<std::int32_t>(index);
    }
    VYR_GL_CHECK();
}

void Kernel::locateUniforms() {
    // GL returns -1 for a name that is no active uniform, for instance one the compiler removed as
    // unused. Uploads to -1 are ignored, so this is no error.
    for (Binding& uniform : m_uniforms)
        uniform.location = glGetUniformLocation(m_program, uniform.variableName.c_str());
    VYR_GL_CHECK();
}

void Kernel::voidDispatch() {
    VYR_ERROR() << "Can not execute dummy GL kernel: '" << getPath() << "'";
}

} // namespace vyrGL
