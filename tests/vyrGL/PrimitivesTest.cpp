/*
 * Checks which vertices a kernel draws: how a primitive joins them, how they are read from columns
 * of different types, and how many there are. Each test loads a kernel, binds its columns,
 * executes it and looks at the frame. Points are compared as the full set of lit pixels, while
 * lines and filled shapes are probed at chosen pixels. The later tests cover the vertex count,
 * which depends on the rows of the bound columns, the instances of an entity and the factor
 * numPrimitivesPerElement.
 */
#include "Drawing.h"

#include "support/LogCapture.h"

#include <vyrData/entity/EntityModel.h>
#include <vyrData/entity/EntityStorage.h>

#include <GL/glew.h>

namespace vyrGL::test {
namespace {

using vyr::Vec3;

// The tests here share one plain kernel and differ in its primitive, its further attributes and
// the rows that they bind.
class PrimitivesTest : public DrawingTest {
protected:
    /// Draws white with the positions of the column "position".
    static std::string flatKernel(const std::string& primitive, const std::string& more = "") {
        return kernelElement("primitive='" + primitive + "' " + more, "Flat",
                             "<Attribute name='position' type='Vec3' variableName='position'/>");
    }
};

TEST_F(PrimitivesTest, DrawsEachPrimitive) {
    // The square's corners in two orders: as a strip, and around.
    const std::vector<Vec3> strip = {corner(8, 8), corner(56, 8), corner(8, 56), corner(56, 56)};
    // A quad joins its corners in the order given, so the strip order would make it cross itself.
    // A strip instead builds its second triangle from corners 1, 2 and 3.
    const std::vector<Vec3> around = {corner(8, 8), corner(56, 8), corner(56, 56), corner(8, 56)};
    // Three sides of a rectangle: bottom, right and top. Lines pairs the vertices 0-1 and 2-3 and
    // skips the right side; LineStrip adds 1-2 but does not close the left side, so (4, 30) stays
    // dark.
    const std::vector<Vec3> path = {centre(4, 10), centre(60, 10), centre(60, 50), centre(4, 50)};
    const struct {
        const char* primitive;
        std::vector<Vec3> vertices;
        std::vector<Pixel> lit;
        std::vector<Pixel> dark;
    } cases[] = {
        {"Points", {centre(10, 10), centre(20, 20)}, {{10, 10}, {20, 20}}, {{15, 15}, {11, 10}}},
        // The first segment and the last, but not the one between them.
        {"Lines", path, {{30, 10}, {30, 50}}, {{60, 30}}},
        {"LineStrip", path, {{30, 10}, {60, 30}, {30, 50}}, {{4, 30}}},
        // The first three corners.
        {"Triangles", strip, {{12, 12}, {12, 50}, {50, 12}}, {{50, 50}, {60, 60}}},
        {"TriangleStrip", strip, {{12, 12}, {50, 50}}, {{60, 60}, {4, 4}}},
        {"Quads", around, {{12, 12}, {50, 50}, {12, 50}, {50, 12}}, {{60, 60}, {4, 4}}},
    };
    for (const auto& drawing : cases) {
        SCOPED_TRACE(drawing.primitive);
        // A probe that must be dark would otherwise see what the primitive before it drew.
        clear();
        const vyr::ref_ptr<Kernel> kernel = load(flatKernel(drawing.primitive));
        ASSERT_NE(kernel, nullptr);
        const vyr::ref_ptr<vyrData::Buffer> positions = column(drawing.vertices);
        bind(*kernel, "position", positions);
        kernel->execute();
        for (const auto& [x, y] : drawing.lit)
            EXPECT_EQ(colour(x, y), WHITE) << x << ", " << y;
        for (const auto& [x, y] : drawing.dark)
            EXPECT_EQ(colour(x, y), BLACK) << x << ", " << y;
    }
}

// Three draws share the one check at the end: an attribute with no buffer, a buffer with no rows,
// and a kernel whose only attribute is shared. None of them may fail or light a pixel.
TEST_F(PrimitivesTest, DrawsNothingWithoutRowsOrWithoutAnArray) {
    const vyr::ref_ptr<Kernel> unbound = load(flatKernel("Points"));
    unbound->execute();
    const vyr::ref_ptr<vyrData::Buffer> none = column(std::vector<Vec3>());
    bind(*unbound, "position", none);
    unbound->execute();

    // A shared attribute is one value for all vertices, so there is no column here to count
    // vertices by.
    const vyr::ref_ptr<Kernel> constant =
        load(kernelElement("primitive='Points'", "Tinted",
                           "<SharedAttribute name='tint' type='Vec4' value='1, 1, 1, 1' variableName='tint'/>"));
    constant->execute();
    EXPECT_TRUE(litPixels().empty());
}

TEST_F(PrimitivesTest, ReadsRealAndVec2ColumnsRowByRow) {
    const std::vector<Vec3> points = {centre(5, 7), centre(40, 20), centre(22, 60)};
    std::vector<double> x;
    std::vector<vyr::Vec2> yz;
    // Splits each point over two columns, x as a double and y with z as a Vec2. A wrong stride or
    // a mixed up row in either column would move a point off its expected pixel.
    for (const Vec3& point : points) {
        x.push_back(point.x());
        yz.emplace_back(point.y(), point.z());
    }
    const vyr::ref_ptr<Kernel> kernel = load(kernelElement("primitive='Points'", "Split",
                                                           "<Attribute name='x' type='Real' variableName='x'/>"
                                                           "<Attribute name='yz' type='Vec2' variableName='yz'/>"));
    const vyr::ref_ptr<vyrData::Buffer> xs = column(x);
    const vyr::ref_ptr<vyrData::Buffer> yzs = column(yz);
    bind(*kernel, "x", xs);
    bind(*kernel, "yz", yzs);
    kernel->execute();
    EXPECT_EQ(litPixels(), (std::set<Pixel>{{5, 7}, {40, 20}, {22, 60}}));
}

TEST_F(PrimitivesTest, DrawsNoMoreVerticesThanEveryArrayHolds) {
    // Two vertices for each row would read past the three rows.
    const vyr::ref_ptr<Kernel> kernel = load(flatKernel("Points", "numPrimitivesPerElement='2'"));
    const vyr::ref_ptr<vyrData::Buffer> positions =
        column(std::vector<Vec3>{centre(10, 10), centre(20, 20), centre(30, 30)});
    bind(*kernel, "position", positions);
    kernel->execute();
    // The factor asks for 2 * 3 = 6 vertices; the draw stops at the 3 that the column has, and all
    // three are still drawn.
    EXPECT_EQ(litPixels(), (std::set<Pixel>{{10, 10}, {20, 20}, {30, 30}}));
}

// A vertex for each instance, or for each of its rows: the factor says how many vertices an instance has.
TEST_F(PrimitivesTest, CountsTheVerticesByTheInstancesOfAnEntity) {
    vyr::TiXmlDocument document;
    document.Parse(
        R"xml(<Entity name="Triple"><Attribute.Scalar name="position" type="Vec3" numElements="3"/></Entity>)xml");
    const vyr::ref_ptr<vyrData::EntityModel> entity = vyrData::EntityModel::load(document.RootElement(), nullptr);
    const vyr::ref_ptr<vyrData::EntityStorage> storage = new vyrData::EntityStorage(entity, 4);
    storage->resize(2, true);
    vyrData::Buffer* positions = storage->getBuffer("position");
    // Two instances of 3 elements each make 6 rows. The loop below writes through a raw pointer,
    // so the test must stop here if the buffer is smaller.
    ASSERT_EQ(positions->size(), 6U);
    vyrData::CpuBuffer* copy = positions->getCpuBuffer();
    // The rows are written to the CPU copy between update() and commit(), so that the kernel later
    // draws what was written.
    copy->update();
    for (int row = 0; row < 6; ++row)
        static_cast<Vec3*>(copy->ptr())[row] = centre(8 * row + 4, 10);
    copy->commit();

    // Factor 1 gives 1 * 2 instances = 2 vertices, which are the first two rows, at x 4 and 12.
    // Factor 3 gives 3 * 2 = 6, so every row is drawn, up to x 44.
    for (const auto& [factor, count] : {std::pair("1", 2), {"3", 6}}) {
        SCOPED_TRACE(factor);
        clear();
        const vyr::ref_ptr<Kernel> kernel =
            load(flatKernel("Points", std::string("numPrimitivesPerElement='") + factor + "'"));
        bind(*kernel, "position", positions);
        kernel->execute();
        std::set<Pixel> lit;
        for (int row = 0; row < count; ++row)
            lit.emplace(8 * row + 4, 10);
        EXPECT_EQ(litPixels(), lit);
    }
}

} // namespace
} // namespace vyrGL::test
