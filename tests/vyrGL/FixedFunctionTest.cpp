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
/// its "color" or its "colors".
class FixedFunctionKernel : public Kernel {
public:
    explicit FixedFunctionKernel(bool hasColumnOfColours) : Kernel("fixed", Device::instance(), "") {
        addParameter(m_vertices);
        if (hasColumnOfColours)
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
        glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(m_vertices->getNumElements()));
        dispatchCleanup();
    }

    vyr::ArrayParameter* m_vertices =
        new vyr::ArrayParameter("vertices", vyrData::getFormat<Vec3>(), vyr::Parameter::READ, vyr::Path());
    const vyr::Callback1<vyr::Task*> m_draw = [this](vyr::Task* /*task*/) { draw(); };
};

using FixedFunctionTest = DrawingTest;

TEST_F(FixedFunctionTest, DrawsTheVerticesInTheColourOrColoursAndDisablesTheArraysAfter) {
    const vyr::ref_ptr<vyrData::Buffer> vertices = column(std::vector<Vec3>{centre(10, 10), centre(50, 30)});
    const vyr::ref_ptr<vyrData::Buffer> colours = column(std::vector<Vec4>{Vec4(1, 0, 0, 1), Vec4(0, 0, 1, 1)});

    const vyr::ref_ptr<Kernel> plain = new FixedFunctionKernel(false);
    bind(*plain, "vertices", vertices);
    plain->execute();
    EXPECT_EQ(colour(10, 10), YELLOW);
    EXPECT_EQ(colour(50, 30), YELLOW);

    clear();
    const vyr::ref_ptr<Kernel> coloured = new FixedFunctionKernel(true);
    bind(*coloured, "vertices", vertices);
    bind(*coloured, "colors", colours);
    coloured->execute();
    EXPECT_EQ(colour(10, 10), RED);
    EXPECT_EQ(colour(50, 30), BLUE);

    for (const GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_INDEX_ARRAY})
        EXPECT_FALSE(glIsEnabled(array)) << array;
    GLint buffer = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    EXPECT_EQ(buffer, 0);
}

} // namespace
} // namespace vyrGL::test
