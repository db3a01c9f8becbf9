#pragma once

#include <vyr/Vector.h>
#include <vyr/task/Kernel.h>
#include <vyrGL/Shader.h>
#include <vyrGL/State.h>

#include <cstdint>

namespace vyr {
class ArrayParameter;
class ScalarParameter;
} // namespace vyr

namespace vyrGL {

/// A kernel whose work is one draw call: it draws the rows of the buffers bound to its array parameters as points,
/// lines, triangles or quads with a GLSL program, which it feeds from its parameters, inside its render states.
///
/// It is described by a "Kernel" element of the device "OpenGL" in a kernel file, whose two shaders lie beside it
/// (Name.vert and Name.frag). It runs on thread 0, whose context must be current while it is loaded, bound and drawn.
/// Loaded without a context it is a placeholder, whose only parameter is "numInstances" and which refuses to run with
/// an Error. Every count is read afresh at each draw, so the bound storages may grow and shrink between frames.
class VYR_EXPORT Kernel : public vyr::Kernel {
public:
    /// How one shader input is fed: from an array parameter (an attribute array), or from a scalar one (a constant
    /// attribute or a uniform).
    struct Binding {
        /// The attribute's index, or the uniform's location; -1 when the program has no such uniform.
        std::int32_t location = 0;
        std::uint32_t componentCount = 1;
        vyr::VyrString variableName;
        vyr::ref_ptr<vyr::Parameter> parameter;
        /// For an array attribute that advances once every so many instances; null otherwise.
        vyr::ref_ptr<vyr::ScalarParameter> divisor;
    };

    [[nodiscard]] static vyr::Model* ClassModel();

    /// Builds a kernel from a "Kernel" element of the device "OpenGL", for the caller to take a reference on. Without
    /// a current context it is the placeholder.
    [[nodiscard]] static Kernel* load(vyr::TiXmlElement* element, vyr::Device* device);

    /// A kernel that draws with the shaders at `sourcePath` plus ".vert" and ".frag", built at once unless the path is
    /// empty. A relative path is a dotted resource path, looked up on the component search paths.
    Kernel(const vyr::Name& name, vyr::Device* device, const vyr::VyrString& sourcePath);

    /// The placeholder for a kernel loaded without a context.
    explicit Kernel(const vyr::Name& name);

    /// Reads the primitive, states, uniforms, attributes, shared attributes, indices and instance count.
    void configure(vyr::TiXmlElement* element) override;
    using vyr::Kernel::configure;

    /// Compiles the shaders when there is no program yet, binds the attribute locations, links, and looks up the
    /// uniforms. A failed link is reported and leaves the program at 0.
    void build(vyr::Device* device);

    /// The draw.
    void dispatch();

    /// The placeholder's work: an Error, since it cannot draw.
    void voidDispatch();

    /// Ignores null.
    virtual void addState(State* state);

    [[nodiscard]] std::uint32_t getShaderProgram() const { return m_program; }

protected:
    ~Kernel() override;

    void subtaskAddedCallback(vyr::Task* /*subtask*/) override {}
    void run() override {}

    // Readers of the kernel element.
    void parsePrimitive(vyr::TiXmlElement* element);
    void parseState(vyr::TiXmlElement* element);
    void addUniform(vyr::TiXmlElement* element);
    void addAttribute(vyr::TiXmlElement* element);
    void addSharedAttribute(vyr::TiXmlElement* element);

    // Steps of the build.
    void locateAttributes();
    void locateUniforms();

    // Steps of the draw.
    void updateAttributes();
    void updateUniforms();

    // For kernels that draw through the fixed-function arrays, from the child parameters "vertices", "normals",
    // "colors", "color" and "indices".
    void bindVertexArray();
    void bindNormalArray();
    void bindColorArray();
    void bindIndexArray();
    void setColor();
    void dispatchInit();
    void dispatchCleanup();

private:
    vyr::VyrString m_sourcePath;
    VertexShader m_vertexShader;
    FragmentShader m_fragmentShader;
    std::uint32_t m_program = 0;
    std::uint32_t m_primitivesPerElement = 1;
    std::uint32_t m_vertexCount = 0;
    std::uint32_t m_primitive = 0;
    vyr::Vector<vyr::ref_ptr<State>> m_states;
    vyr::Vector<Binding> m_uniforms;
    vyr::Vector<Binding> m_attributes;
    vyr::ref_ptr<vyr::ArrayParameter> m_indices;
    vyr::ref_ptr<vyr::ScalarParameter> m_instances;

    /// What the index buffer held when it was last scanned, and the greatest of the indices that were drawn.
    struct IndexScan {
        const void* copy = nullptr;
        std::uint32_t name = 0;
        std::size_t revision = 0;
        std::size_t size = 0;
        std::uint32_t count = 0;
        std::uint32_t greatest = 0;
    };

    /// How many of the first `count` indices the draw may take, which is none when one of them reaches `rows`.
    [[nodiscard]] std::uint32_t countIndices(std::uint64_t count, std::uint64_t rows);

    /// Leaves the GL state as it was before the draw.
    void finishDraw();

    std::uint32_t m_instanceCount = 0; ///< Of the draw under way; 0 draws without instancing.
    IndexScan m_indexScan;
};

} // namespace vyrGL
