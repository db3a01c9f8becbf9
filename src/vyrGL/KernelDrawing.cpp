/*
 * Draws with the program that a kernel has linked. dispatch goes the whole way: it saves GL state,
 * has updateAttributes point the vertex arrays at the GL copies and work out how many vertices and
 * instances their rows allow, sends the uniforms, applies the states and issues at most one draw.
 * m_vertexCount carries the verdict between these steps, and 0 means that nothing is drawn.
 * dispatchInit and dispatchCleanup are a separate pair for fixed-function arrays: they set up and
 * clear the GL state around a draw but issue none themselves.
 */
#include <vyrGL/Kernel.h>

#include <vyr/Logger.h>
#include <vyr/math/Matrix3x3.h>
#include <vyr/math/Matrix4x4.h>
#include <vyr/math/Vec.h>
#include <vyr/parameter/ArrayParameter.h>
#include <vyr/parameter/ScalarParameter.h>
#include <vyrData/Buffer.h>
#include <vyrData/format/TypeOf.h>
#include <vyrGL/Buffer.h>

#include "vyrGL/GlCheck.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <typeinfo>

namespace vyrGL {

using vyr::ArrayParameter;
using vyr::ScalarParameter;
using vyr::VecT;
using vyr::VyrString;
using vyrData::AbstractFormat;

namespace {

/// GL counts vertices and instances in signed 32 bits.
constexpr std::uint64_t MOST_GL_ELEMENTS = std::numeric_limits<GLsizei>::max();

// Fixed-function arrays take these numbers of components.
constexpr GLint VERTEX_COMPONENTS = 3;
// glNormalPointer takes no component count, so this number only serves the check of the row size.
constexpr GLint NORMAL_COMPONENTS = 3;
constexpr GLint COLOR_COMPONENTS = 4;

/// How the rows of a column reach GL: one component's type and size, and whether a shader reads them as integers
/// (an int, ivec, uint or uvec input), which it does for columns of integers.
struct ColumnLayout {
    GLenum componentType;
    std::size_t componentSize;
    bool isInteger;
};

/// Whether the elements are Components, or vectors of them.
template <typename Component>
bool isMadeOf(const VyrString& implementation) {
    // NOLINTNEXTLINE(misc-redundant-expression): the four names differ.
    return implementation == typeid(Component).name() || implementation == typeid(VecT<Component, 2>).name() ||
           implementation == typeid(VecT<Component, 3>).name() || implementation == typeid(VecT<Component, 4>).name();
}

std::optional<ColumnLayout> layoutOf(const AbstractFormat* format) {
    // The element type is recognized by comparing its implementation name with those of typeid.
    // Anything but the four component types, alone or in vectors of two to four, gives no layout.
    const VyrString& implementation = format->getImplementationName();
    if (isMadeOf<float>(implementation))
        return ColumnLayout{GL_FLOAT, sizeof(float), false};
    if (isMadeOf<double>(implementation))
        return ColumnLayout{GL_DOUBLE, sizeof(double), false};
    if (isMadeOf<std::int32_t>(implementation))
        return ColumnLayout{GL_INT, sizeof(std::int32_t), true};
    if (isMadeOf<std::uint32_t>(implementation))
        return ColumnLayout{GL_UNSIGNED_INT, sizeof(std::uint32_t), true};
    return std::nullopt;
}

/// The GL copy that a parameter is bound to; null while it has none.
Buffer* glCopyOf(const ArrayParameter* parameter) {
    // The cast also gives null for a copy that belongs to another kind of device, so callers need
    // only one test.
    return parameter ? dynamic_cast<Buffer*>(parameter->getDeviceBuffer()) : nullptr;
}

/// Entity instances in the Buffer, counted in whole element arrays.
std::uint64_t numElementsOf(const ArrayParameter& parameter) {
    const vyrData::Buffer* buffer = parameter.getBuffer();
    const std::size_t arraySize = buffer ? buffer->getElementArraySize() : 0;
    // 12 rows in element arrays of 4 make 3 instances. Without a Buffer, or with an array size of
    // 0, the result is 0 and no division takes place.
    return arraySize == 0 ? 0 : buffer->size() / arraySize;
}

/// 0 for a parameter that holds nothing.
std::uint32_t unsignedOf(const ScalarParameter* parameter) {
    return parameter && parameter->isValid() ? parameter->getValue()->get<std::uint32_t>() : 0;
}

/// How a value of one type reaches the program: converted to one element of `format`, and handed on by `send`.
struct Upload {
    const AbstractFormat* format;
    // A plain function pointer, so the lambdas in the tables below must not capture anything. The
    // element it gets is in the layout of `format`.
    void (*send)(GLint location, const void* element);
};

/// Room for the largest element that is uploaded, a 4x4 matrix of floats.
using UploadElement = std::array<float, 16>;

template <typename Element>
Upload upload(void (*send)(GLint, const void*)) {
    // Keeps the conversion in send from writing past its fixed block.
    static_assert(sizeof(Element) <= sizeof(UploadElement));
    return {vyrData::getFormat<Element>(), send};
}

template <typename T>
const T* as(const void* element) {
    return static_cast<const T*>(element);
}

/// Integers go to int uniforms, signed or not, as samplers and shaders without unsigned types need: an unsigned value
/// is converted to its own 32-bit form, whose bits the program reads as ints.
const std::array<Upload, 15>& uniformUploads() {
    using vyr::AffineMatrix4x4f;
    using vyr::Matrix3x3f;
    using vyr::Matrix4x4f;
    // Built on the first call and then shared by all kernels. send searches it by type and not by
    // format, so a value in 64-bit numbers finds the entry of its type and is converted to the
    // 32-bit form.
    static const std::array<Upload, 15> s_uploads = {
        upload<std::int32_t>([](GLint at, const void* v) { glUniform1i(at, *as<GLint>(v)); }),
        upload<VecT<std::int32_t, 2>>([](GLint at, const void* v) { glUniform2iv(at, 1, as<GLint>(v)); }),
        upload<VecT<std::int32_t, 3>>([](GLint at, const void* v) { glUniform3iv(at, 1, as<GLint>(v)); }),
        upload<VecT<std::int32_t, 4>>([](GLint at, const void* v) { glUniform4iv(at, 1, as<GLint>(v)); }),
        upload<std::uint32_t>([](GLint at, const void* v) { glUniform1i(at, *as<GLint>(v)); }),
        upload<VecT<std::uint32_t, 2>>([](GLint at, const void* v) { glUniform2iv(at, 1, as<GLint>(v)); }),
        upload<VecT<std::uint32_t, 3>>([](GLint at, const void* v) { glUniform3iv(at, 1, as<GLint>(v)); }),
        upload<VecT<std::uint32_t, 4>>([](GLint at, const void* v) { glUniform4iv(at, 1, as<GLint>(v)); }),
        upload<float>([](GLint at, const void* v) { glUniform1f(at, *as<GLfloat>(v)); }),
        upload<vyr::Vec2f>([](GLint at, const void* v) { glUniform2fv(at, 1, as<GLfloat>(v)); }),
        upload<vyr::Vec3f>([](GLint at, const void* v) { glUniform3fv(at, 1, as<GLfloat>(v)); }),
        upload<vyr::Vec4f>([](GLint at, const void* v) { glUniform4fv(at, 1, as<GLfloat>(v)); }),
        // The rows are padded to four floats; the program takes nine in a row.
        upload<Matrix3x3f>([](GLint at, const void* v) {
            const Matrix3x3f& matrix = *as<Matrix3x3f>(v);
            std::array<GLfloat, 9> packed;
            // Row 1, column 2 goes to place 5, so the padding after each row is left out. GL_FALSE
            // makes GL read the nine numbers column by column, and each row here thus becomes a
            // column of the shader's matrix.
            for (std::size_t row = 0; row < 3; ++row)
                for (std::size_t column = 0; column < 3; ++column)
                    packed[row * 3 + column] = matrix(row, column);
            glUniformMatrix3fv(at, 1, GL_FALSE, packed.data());
        }),
        upload<Matrix4x4f>([](GLint at, const void* v) { glUniformMatrix4fv(at, 1, GL_FALSE, as<GLfloat>(v)); }),
        upload<AffineMatrix4x4f>([](GLint at, const void* v) { glUniformMatrix4fv(at, 1, GL_FALSE, as<GLfloat>(v)); }),
    };
    return s_uploads;
}

/// A shared attribute is the same for every vertex.
const std::array<Upload, 4>& constantAttributeUploads() {
    // Only reals and their vectors have an entry, so a shared attribute of an integer type is
    // refused by send.
    static const std::array<Upload, 4> s_uploads = {
        upload<float>([](GLint at, const void* v) { glVertexAttrib1f(at, *as<GLfloat>(v)); }),
        upload<vyr::Vec2f>([](GLint at, const void* v) { glVertexAttrib2fv(at, as<GLfloat>(v)); }),
        upload<vyr::Vec3f>([](GLint at, const void* v) { glVertexAttrib3fv(at, as<GLfloat>(v)); }),
        upload<vyr::Vec4f>([](GLint at, const void* v) { glVertexAttrib4fv(at, as<GLfloat>(v)); }),
    };
    return s_uploads;
}

/// Hands the parameter's value to the program, as the upload for its type does. An Error, and false, when there is none
/// or the value cannot be converted.
template <std::size_t N>
bool send(const std::array<Upload, N>& uploads, const Kernel& kernel, const Kernel::Binding& binding,
          const char* what) {
    const vyr::AbstractValue* value = vyr::valueOf(binding.parameter.get());
    // A missing value leaves the type null. That matches no upload and ends in the first error, so
    // the value can be used without a test further down.
    const vyrData::AbstractType* type = value ? value->getType() : nullptr;
    const auto found = std::find_if(uploads.begin(), uploads.end(),
                                    [type](const Upload& upload) { return upload.format->getType() == type; });
    if (found == uploads.end()) {
        VYR_ERROR() << kernel.getPath() << ": The " << what << " '" << binding.variableName << "' has the type '"
                    << (type ? type->getName().c_str() : "none") << "', which the kernel can not hand to its program";
        return false;
    }
    if (!value->isValid()) {
        VYR_ERROR() << kernel.getPath() << ": The " << what << " '" << binding.variableName << "' holds no value";
        return false;
    }
    const auto convert = vyrData::getTransformer(found->format, value->getFormat());
    if (!convert) {
        VYR_ERROR() << kernel.getPath() << ": The " << what << " '" << binding.variableName << "' of the format "
                    << value->getFormat()->fullName() << " can not be converted to " << found->format->fullName();
        return false;
    }
    UploadElement element{};
    convert(element.data(), value->ptr(), 1);
    // Uniforms go to the program in use, which dispatch has selected before. Shared attributes set
    // the current value of their location, which GL reads while no array is enabled there.
    found->send(binding.location, element.data());
    return true;
}

/// The layout of a column whose rows hold `components` components each, or an Error when GL cannot read it so.
std::optional<ColumnLayout> checkedLayoutOf(const Kernel& kernel, const ArrayParameter& parameter, GLint components) {
    // The caller must have made sure that the parameter has a device buffer.
    const AbstractFormat* format = parameter.getDeviceBuffer()->getFormat();
    const std::optional<ColumnLayout> layout = layoutOf(format);
    // Rows may be larger than the components need, but not smaller: four floats take 16 bytes, so
    // a column of single floats with 4 bytes a row is refused.
    if (!layout || layout->componentSize * static_cast<std::size_t>(components) > format->getSize()) {
        VYR_ERROR() << kernel.getPath() << ": The array '" << parameter.getName().c_str() << "' is of the format "
                    << format->fullName() << ", which can not be drawn as " << components << " components";
        return std::nullopt;
    }
    return layout;
}

/// The GL copy of a fixed-function array, or an Error when there is none to draw.
Buffer* fixedFunctionCopy(const Kernel& kernel, const ArrayParameter* parameter, const char* name) {
    Buffer* copy = glCopyOf(parameter);
    if (!copy)
        VYR_ERROR() << kernel.getPath() << ": There is no array parameter '" << name
                    << "' on the OpenGL device to draw";
    return copy;
}

/// Points a fixed-function array at the rows of the parameter's GL copy, which must hold reals.
template <typename Point>
void pointFixedFunctionArray(const Kernel& kernel, const ArrayParameter* parameter, const char* name, GLenum array,
                             GLint components, Point point) {
    const Buffer* copy = fixedFunctionCopy(kernel, parameter, name);
    if (!copy)
        return;
    const std::optional<ColumnLayout> layout = checkedLayoutOf(kernel, *parameter, components);
    if (!layout)
        return;
    if (layout->isInteger) {
        VYR_ERROR() << kernel.getPath() << ": The array '" << name << "' must hold reals";
        return;
    }
    // The pointer call takes its data from the buffer bound at that moment, with the null pointer
    // as offset 0, so the binding must come first. The stride is the full row size, which steps
    // over any padding.
    glBindBuffer(GL_ARRAY_BUFFER, copy->getImplementation());
    point(layout->componentType, static_cast<GLsizei>(copy->getFormat()->getSize()));
    glEnableClientState(array);
}

} // namespace

void Kernel::dispatch() {
    // finishDraw holds the matching pop, so it has to run exactly once for each push.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    {
        // Also when a step stops the draw.
        struct Finish {
            // The destructor restores the GL state at the end of the block and also when an
            // exception leaves it, before the error check below.
            Kernel& kernel;
            ~Finish() { kernel.finishDraw(); }
        } const finish{*this};

        glUseProgram(m_program);
        // The attributes come before the uniforms, because updateAttributes sets the vertex count
        // afresh and updateUniforms may then set it to 0. The other way round, a failed uniform
        // would be forgotten.
        updateAttributes();
        updateUniforms();
        for (State* state : m_states)
            state->apply();

        // Read after all steps above, since each draw call takes the counts that they leave
        // behind.
        const auto count = static_cast<GLsizei>(m_vertexCount);
        const auto instances = static_cast<GLsizei>(m_instanceCount);
        if (count != 0 && m_indices) {
            // A count other than 0 implies that countIndices has found a GL copy, so the pointer
            // is not null. The buffer is bound again because countIndices binds it only when it
            // scans the indices anew.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, glCopyOf(m_indices.get())->getImplementation());
            // 0 instances means a draw without instancing, not a draw of nothing.
            if (instances != 0)
                glDrawElementsInstancedARB(m_primitive, count, GL_UNSIGNED_INT, nullptr, instances);
            else
                glDrawElements(m_primitive, count, GL_UNSIGNED_INT, nullptr);
        } else if (count != 0) {
            if (instances != 0)
                glDrawArraysInstancedARB(m_primitive, 0, count, instances);
            else
                glDrawArrays(m_primitive, 0, count);
        }
    }
    detail::checkGlError(getName().c_str(), __FILE__, __LINE__);
}

void Kernel::finishDraw() {
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (const Binding& binding : m_attributes) {
        // Enabled arrays and divisors are not part of what glPushAttrib saves, so they are reset
        // by hand for each location. Left as they were, they would apply to the next draw that
        // uses the same locations.
        const auto location = static_cast<GLuint>(binding.location);
        glDisableVertexAttribArray(location);
        if (binding.divisor)
            glVertexAttribDivisorARB(location, 0);
    }
    glPopAttrib();
}

// The vertex count comes from the first array, and is then held to the rows of every array: those that advance once
// per vertex bound the vertices, or the indices, and those with a divisor bound the instances.
void Kernel::updateAttributes() {
    // Stays 0 until the last line, so that every early return leaves nothing to draw.
    m_vertexCount = 0;
    m_instanceCount = unsignedOf(m_instances.get());

    std::optional<std::uint64_t> vertices;
    // The greatest number stands for no limit: it remains if no array of that kind takes part.
    std::uint64_t vertexRows = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t instanceRows = std::numeric_limits<std::uint64_t>::max();
    bool isDrawable = true;
    for (const Binding& binding : m_attributes) {
        const auto location = static_cast<GLuint>(binding.location);
        auto* array = dynamic_cast<ArrayParameter*>(binding.parameter.get());
        if (!array) {
            // send stands first in the condition, so it also runs after an earlier failure and
            // each attribute that fails is reported.
            isDrawable = send(constantAttributeUploads(), *this, binding, "shared attribute") && isDrawable;
            continue;
        }
        // Set by the first array only, even if that one has a divisor. 3 elements with 4
        // primitives each give 12 vertices.
        if (!vertices)
            vertices = numElementsOf(*array) * m_primitivesPerElement;
        const Buffer* copy = glCopyOf(array);
        const auto components = static_cast<GLint>(binding.componentCount);
        const std::optional<ColumnLayout> layout = copy ? checkedLayoutOf(*this, *array, components) : std::nullopt;
        if (!layout) {
            isDrawable = false;
            continue;
        }

        const auto stride = static_cast<GLsizei>(copy->getFormat()->getSize());
        glBindBuffer(GL_ARRAY_BUFFER, copy->getImplementation());
        glEnableVertexAttribArray(location);
        // The integer call hands the bits to an int or uint input unchanged, while the other one
        // would convert them to floats. Its GL_FALSE leaves values unscaled.
        if (layout->isInteger)
            glVertexAttribIPointer(location, components, layout->componentType, stride, nullptr);
        else
            glVertexAttribPointer(location, components, layout->componentType, GL_FALSE, stride, nullptr);

        const std::uint32_t divisor = unsignedOf(binding.divisor.get());
        // Set whenever the attribute has a divisor parameter, even if its value is 0, so that the
        // location follows the current value.
        if (binding.divisor)
            glVertexAttribDivisorARB(location, divisor);
        // A row with divisor 3 serves three instances, so 5 rows are enough for 15. The product is
        // taken in 64 bits, where two 32-bit factors can not overflow.
        if (divisor == 0)
            vertexRows = std::min<std::uint64_t>(vertexRows, copy->size());
        else
            instanceRows = std::min<std::uint64_t>(instanceRows, std::uint64_t{copy->size()} * divisor);
    }
    VYR_GL_CHECK();
    // Without a single array there is nothing to count vertices by, and one attribute that can not
    // be read stops the whole draw.
    if (!vertices || !isDrawable)
        return;

    // A draw without instancing draws the first instance.
    m_instanceCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(m_instanceCount, MOST_GL_ELEMENTS));
    // 20 instances wanted with rows for 15 are cut to 15. Without instancing the count is 0 but
    // one row is still needed, so the draw is given up only when there is none.
    if (instanceRows < std::max<std::uint32_t>(m_instanceCount, 1)) {
        if (instanceRows == 0)
            return;
        m_instanceCount = static_cast<std::uint32_t>(instanceRows);
    }
    // Limited to what GL counts before the value is narrowed to 32 bits, so the cast loses
    // nothing.
    const std::uint64_t count = std::min(*vertices, MOST_GL_ELEMENTS);
    // With indices the count is one of indices, and the rows limit their values instead. Without
    // them 12 vertices over 10 rows are cut to 10.
    m_vertexCount =
        m_indices ? countIndices(count, vertexRows) : static_cast<std::uint32_t>(std::min(count, vertexRows));
}

// Returns how many indices to draw, or 0 when they can not be read or one of them points past
// `rows`. The greatest index is found by mapping the buffer, which is costly, so the result is
// kept in m_indexScan for the next draws.
std::uint32_t Kernel::countIndices(std::uint64_t count, std::uint64_t rows) {
    const Buffer* copy = glCopyOf(m_indices.get());
    if (!copy)
        return 0;
    const VyrString& implementation = copy->getFormat()->getImplementationName();
    // Signed indices are accepted but read as unsigned, as GL does. An index of -1 thus counts as
    // 4294967295 and fails the test against any smaller number of rows.
    if (implementation != typeid(std::uint32_t).name() && implementation != typeid(std::int32_t).name()) {
        VYR_ERROR() << getPath() << ": The indices are of the format " << copy->getFormat()->fullName()
                    << ", and not 32-bit integers";
        return 0;
    }

    const auto drawn = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, copy->size()));
    // Everything the greatest index depends on: which copy and GL object, its revision and size,
    // and how many indices are drawn.
    const IndexScan current{copy, copy->getImplementation(), copy->getRevision(), copy->size(), drawn, 0};
    if (drawn == 0)
        return 0;
    IndexScan& scan = m_indexScan;
    // A difference in any of these makes the kept result stale. If all agree, the indices are
    // neither mapped nor bound here.
    if (scan.copy != current.copy || scan.name != current.name || scan.revision != current.revision ||
        scan.size != current.size || scan.count != current.count) {
        // Stored with a greatest index of 0, which the scan then replaces.
        scan = current;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, current.name);
        const auto* indices = static_cast<const std::uint32_t*>(glMapBufferRange(
            GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr{drawn} * GLsizeiptr{sizeof(std::uint32_t)}, GL_MAP_READ_BIT));
        if (indices)
            scan.greatest = *std::max_element(indices, indices + drawn);
        glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
        VYR_GL_CHECK();
    }
    // Rows count from 0, so with 9 rows the index 8 is the last one allowed and 9 is refused. The
    // test also runs on a kept result, since the number of rows may have changed without the
    // indices.
    if (scan.greatest >= rows) {
        VYR_ERROR() << getPath() << ": The index " << scan.greatest << " reaches past the " << rows
                    << " rows of the attributes";
        return 0;
    }
    return drawn;
}

void Kernel::updateUniforms() {
    // A program that did not link takes no uniforms.
    if (m_program == 0)
        return;
    for (const Binding& binding : m_uniforms) {
        // The loop goes on after a failure, so that all unusable uniforms are reported in one
        // dispatch. The draw is then skipped through the count.
        if (!send(uniformUploads(), *this, binding, "uniform"))
            m_vertexCount = 0;
    }
    VYR_GL_CHECK();
}

void Kernel::bindVertexArray() {
    ArrayParameter* vertices = getArrayParameter("vertices");
    const Buffer* copy = glCopyOf(vertices);
    const std::uint64_t rows = copy ? copy->size() : 0;
    // The rows are a bound of their own: 100 rows with a factor of 3 still give 100 vertices. The
    // last bound makes the value fit GL's signed count.
    m_vertexCount = static_cast<std::uint32_t>(std::min({rows * m_primitivesPerElement, rows, MOST_GL_ELEMENTS}));
    pointFixedFunctionArray(
        *this, vertices, "vertices", GL_VERTEX_ARRAY, VERTEX_COMPONENTS,
        [](GLenum type, GLsizei stride) { glVertexPointer(VERTEX_COMPONENTS, type, stride, nullptr); });
}

void Kernel::bindNormalArray() {
    pointFixedFunctionArray(*this, getArrayParameter("normals"), "normals", GL_NORMAL_ARRAY, NORMAL_COMPONENTS,
                            [](GLenum type, GLsizei stride) { glNormalPointer(type, stride, nullptr); });
}

void Kernel::bindColorArray() {
    pointFixedFunctionArray(
        *this, getArrayParameter("colors"), "colors", GL_COLOR_ARRAY, COLOR_COMPONENTS,
        [](GLenum type, GLsizei stride) { glColorPointer(COLOR_COMPONENTS, type, stride, nullptr); });
}

void Kernel::bindIndexArray() {
    const Buffer* copy = fixedFunctionCopy(*this, getArrayParameter("indices"), "indices");
    if (!copy)
        return;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, copy->getImplementation());
    glEnableClientState(GL_INDEX_ARRAY);
}

// A "colors" parameter takes precedence over a single "color". If neither gives a value, GL's
// current color stays as it is.
void Kernel::setColor() {
    if (getParameter("colors"))
        return bindColorArray();
    if (ScalarParameter* color = getScalarParameter("color"); color && color->isValid()) {
        const auto rgba = color->getValue()->get<vyr::Vec4>();
        glColor4d(rgba.x(), rgba.y(), rgba.z(), rgba.w());
    }
}

// Sets up the program, arrays, color and states for a fixed-function draw and leaves them bound.
// dispatchCleanup has to follow the draw, since no GL state is saved here.
void Kernel::dispatchInit() {
    glUseProgram(m_program);
    bindVertexArray();
    // Normals and indices are optional and bound only if the kernel has such parameters, while
    // missing vertices are reported as an error.
    if (getParameter("normals"))
        bindNormalArray();
    if (getParameter("indices"))
        bindIndexArray();
    setColor();
    for (State* state : m_states)
        state->apply();
    VYR_GL_CHECK();
}

void Kernel::dispatchCleanup() {
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // All four are switched off without asking which were on, as GL allows disabling an array that
    // is not enabled.
    for (const GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_INDEX_ARRAY})
        glDisableClientState(array);
    VYR_GL_CHECK();
}

} // namespace vyrGL
