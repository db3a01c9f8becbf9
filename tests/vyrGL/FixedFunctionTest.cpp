/*
 * Draws two points with kernels that have no shader program, then checks their pixels and the GL
 * state left behind. The kernel's constructor adds the parameters for one of three kinds and hooks
 * draw() to the start event. The tests bind buffers to those parameters and call execute(), which
 * leads to draw(): dispatchInit(), one GL draw call and dispatchCleanup(), in that order.
 */
#include "Drawing.h"

#include <vyr/parameter/ArrayParameter.h>
#include <vyr/parameter/ScalarParameter.h>
#include <vyrGL/Device.h>

#include <GL/glew.h>

namespace vyrGL::test {
namespace {

using vyr::Vec3;
using vyr::Vec4;

/// A client's kernel without a program, which draws its "vertices" as points through the fixed-function arrays, in
/// its "color" or its "colors", and only those that its "indices" name when it has them.
class FixedFunctionKernel : public Kernel {
public:
    enum Kind { IN_ONE_COLOUR, IN_A_COLUMN_OF_COLOURS, BY_INDICES };

    explicit FixedFunctionKernel(Kind kind) : Kernel("fixed", Device::instance(), "") {
        addParameter(m_vertices);
        if (kind == BY_INDICES) {
            m_indices = new vyr::ArrayParameter("indices", vyrData::getFormat<std::uint32_t>(), vyr::Parameter::READ,
                                                vyr::Path());
            addParameter(m_indices);
        }
        // BY_INDICES gets the single colour as well, so its point comes out in the default of 1,
        // 1, 0, 1, which is yellow.
        if (kind == IN_A_COLUMN_OF_COLOURS)
            addParameter(
                new vyr::ArrayParameter("colors", vyrData::getFormat<Vec4>(), vyr::Parameter::READ, vyr::Path()));
        else
            addParameter(
                new vyr::ScalarParameter("color", vyrData::getFormat<Vec4>(), vyr::Parameter::READ, "1, 1, 0, 1"));
        getStartEvent().addCallback(&m_draw);
    }

private:
    void draw() {
        dispatchInit();
        // The null pointer is an offset of zero into the bound index buffer, not an address, so
        // the indices have to be bound by dispatchInit() before this. GL_UNSIGNED_INT matches the
        // 32-bit format of the parameter.
        if (m_indices)
            glDrawElements(GL_POINTS, static_cast<GLsizei>(m_indices->getNumElements()), GL_UNSIGNED_INT, nullptr);
        else
            glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(m_vertices->getNumElements()));
        dispatchCleanup();
    }

    vyr::ArrayParameter* m_vertices =
        new vyr::ArrayParameter("vertices", vyrData::getFormat<Vec3>(), vyr::Parameter::READ, vyr::Path());
    vyr::ArrayParameter* m_indices = nullptr;
    // Registered by its address, so it is a member that lives as long as the kernel and is ready
    // before the constructor's body runs.
    const vyr::Callback1<vyr::Task*> m_draw = [this](vyr::Task* /*task*/) { draw(); };
};

using FixedFunctionTest = DrawingTest;

TEST_F(FixedFunctionTest, DrawsTheVerticesInTheColourOrColoursOrByIndicesAndDisablesTheArraysAfter) {
    const vyr::ref_ptr<vyrData::Buffer> vertices = column(std::vector<Vec3>{centre(10, 10), centre(50, 30)});
    const vyr::ref_ptr<vyrData::Buffer> colours = column(std::vector<Vec4>{Vec4(1, 0, 0, 1), Vec4(0, 0, 1, 1)});

    const vyr::ref_ptr<Kernel> plain = new FixedFunctionKernel(FixedFunctionKernel::IN_ONE_COLOUR);
    bind(*plain, "vertices", vertices);
    plain->execute();
    EXPECT_EQ(colour(10, 10), YELLOW);
    EXPECT_EQ(colour(50, 30), YELLOW);

    clear();
    const vyr::ref_ptr<Kernel> coloured = new FixedFunctionKernel(FixedFunctionKernel::IN_A_COLUMN_OF_COLOURS);
    bind(*coloured, "vertices", vertices);
    bind(*coloured, "colors", colours);
    coloured->execute();
    EXPECT_EQ(colour(10, 10), RED);
    EXPECT_EQ(colour(50, 30), BLUE);

    clear();
    const vyr::ref_ptr<Kernel> indexed = new FixedFunctionKernel(FixedFunctionKernel::BY_INDICES);
    // The index 1 names the second vertex, so only (50, 30) is drawn. The column holds 64-bit
    // numbers while the parameter asks for 32-bit ones, so they are also converted on the way.
    const vyr::ref_ptr<vyrData::Buffer> second = column(std::vector<std::uint64_t>{1});
    bind(*indexed, "vertices", vertices);
    bind(*indexed, "indices", second);
    indexed->execute();
    EXPECT_EQ(colour(10, 10), BLACK);
    EXPECT_EQ(colour(50, 30), YELLOW);

    for (const GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_INDEX_ARRAY})
        EXPECT_FALSE(glIsEnabled(array)) << array;
    for (const GLenum binding : {GL_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER_BINDING, GL_CURRENT_PROGRAM}) {
        // Starts at -1 so that a query that fails cannot pass for an empty binding.
        GLint name = -1;
        glGetIntegerv(binding, &name);
        EXPECT_EQ(name, 0) << binding;
    }
}

} // namespace
} // namespace vyrGL::test
