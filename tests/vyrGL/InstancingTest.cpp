/*
 * Draws points and triangles through kernels loaded from short descriptions, and compares the
 * pixels that come out lit. Each test loads a kernel, binds columns to its attributes by name,
 * executes it and reads the frame back. The first half moves a few positions by offsets that
 * advance with the instance; the second half draws the corners of a square through a column of
 * indices. Some tests rewrite a column that stays bound, which shows that a kernel looks at its
 * counts and rows again at each draw.
 */
#include "Drawing.h"

#include "support/Descriptions.h"
#include "support/LogCapture.h"

#include <vyr/parameter/ScalarParameter.h>

#include <GL/glew.h>

namespace vyrGL::test {
namespace {

using vyr::Vec3;

/// Points at the rows of "position", each moved by the offset of its instance.
class InstancingTest : public DrawingTest {
protected:
    vyr::ref_ptr<Kernel> offsetKernel(const std::string& attributes, const std::string& divisor) {
        return load(kernelElement("primitive='Points' " + attributes, "Offset",
                                  "<Attribute name='position' type='Vec3' variableName='position'/>"
                                  "<Attribute name='offset' type='Vec3' variableName='offset' divisor='" +
                                      divisor + "'/>"));
    }

    /// Moves by whole pixels.
    static Vec3 shift(int x, int y) { return {2.0 * x / SIZE, 2.0 * y / SIZE, 0}; }

    static void setUnsigned(Kernel& kernel, const char* name, const char* value) {
        kernel.getScalarParameter(name)->setExpression(value);
    }

    vyr::ref_ptr<vyrData::Buffer> m_positions = column(std::vector<Vec3>{centre(4, 4), centre(4, 40)});
    // The offsets leave y alone and move x from 4 to 9, 14 and 24. Clip space is 2 units wide, so
    // a shift of 5 pixels is 2 * 5 / 64 = 0.15625.
    vyr::ref_ptr<vyrData::Buffer> m_offsets = column(std::vector<Vec3>{shift(5, 0), shift(10, 0), shift(20, 0)});
};

// Instance i reads row i / divisor of the offsets. With 4 instances and divisor 2, instances 0 and
// 1 read row 0 and instances 2 and 3 read row 1, so x is 9 or 14 and the third offset goes unused.
// Instances that share a row fall on the same pixels, which the set holds once.
TEST_F(InstancingTest, DrawsEachInstanceWithTheRowsOfItsDivisor) {
    const struct {
        const char* instances;
        const char* divisor;
        std::set<Pixel> lit;
    } cases[] = {
        // One instance for each offset, or for each two.
        {"3", "1", {{9, 4}, {14, 4}, {24, 4}, {9, 40}, {14, 40}, {24, 40}}},
        {"4", "2", {{9, 4}, {14, 4}, {9, 40}, {14, 40}}},
        // Without instancing the first instance is drawn.
        {"0", "1", {{9, 4}, {9, 40}}},
        // More instances than the offsets have rows for.
        {"10", "1", {{9, 4}, {14, 4}, {24, 4}, {9, 40}, {14, 40}, {24, 40}}},
        {"10", "2", {{9, 4}, {14, 4}, {24, 4}, {9, 40}, {14, 40}, {24, 40}}},
    };
    for (const auto& drawing : cases) {
        SCOPED_TRACE(testing::Message() << drawing.instances << " instances, divisor " << drawing.divisor);
        clear();
        const vyr::ref_ptr<Kernel> kernel =
            offsetKernel(std::string("numInstances='") + drawing.instances + "'", drawing.divisor);
        bind(*kernel, "position", m_positions);
        bind(*kernel, "offset", m_offsets);
        kernel->execute();
        EXPECT_EQ(litPixels(), drawing.lit);
    }
}

TEST_F(InstancingTest, ReadsTheCountsAfreshAtEachDraw) {
    const vyr::ref_ptr<Kernel> kernel = offsetKernel("numInstances='1'", "1");
    bind(*kernel, "position", m_positions);
    bind(*kernel, "offset", m_offsets);
    kernel->execute();
    EXPECT_EQ(litPixels(), (std::set<Pixel>{{9, 4}, {9, 40}}));

    // The pixels of the first draw, at y 4 and 40, would otherwise still be lit.
    clear();
    setUnsigned(*kernel, "numInstances", "2");
    // One row replaces two, without a new bind. Nothing is expected at y 40, so the number of
    // vertices has to come from the column as it is now.
    write(*m_positions, std::vector<Vec3>{centre(4, 20)});
    kernel->execute();
    EXPECT_EQ(litPixels(), (std::set<Pixel>{{9, 20}, {14, 20}}));
}

TEST_F(InstancingTest, DrawsEachInstanceOfTheIndexedVertices) {
    const vyr::ref_ptr<Kernel> kernel =
        load(kernelElement("primitive='Points' numInstances='3'", "Offset",
                           "<Attribute name='position' type='Vec3' variableName='position'/>"
                           "<Attribute name='offset' type='Vec3' variableName='offset' divisor='1'/>"
                           "<Indices type='UInt'/>"));
    // Index 1 picks the position (4, 40) alone. The offsets still advance by instance and not by
    // index, which gives x 9, 14 and 24.
    const vyr::ref_ptr<vyrData::Buffer> second = column(std::vector<std::uint64_t>{1});
    bind(*kernel, "position", m_positions);
    bind(*kernel, "offset", m_offsets);
    bind(*kernel, "indices", second);
    kernel->execute();
    EXPECT_EQ(litPixels(), (std::set<Pixel>{{9, 40}, {14, 40}, {24, 40}}));
}

TEST_F(InstancingTest, ResetsTheDivisorsForTheNextKernel) {
    const vyr::ref_ptr<Kernel> instanced = offsetKernel("numInstances='3'", "1");
    bind(*instanced, "position", m_positions);
    bind(*instanced, "offset", m_offsets);
    instanced->execute();
    for (GLuint location = 0; location < 2; ++location) {
        // Starts at -1 so that a query that writes nothing fails the check.
        GLint divisor = -1;
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &divisor);
        EXPECT_EQ(divisor, 0) << location;
    }

    // The same locations, now with an offset for each vertex.
    clear();
    const vyr::ref_ptr<Kernel> plain =
        load(kernelElement("primitive='Points'", "Offset",
                           "<Attribute name='position' type='Vec3' variableName='position'/>"
                           "<Attribute name='offset' type='Vec3' variableName='offset'/>"));
    // Vertex 1 reads row 1 and lands on x 4 + 30 = 34. With a divisor of 1 left over at this
    // location, both vertices would read row 0 and the second would stay at (4, 40).
    const vyr::ref_ptr<vyrData::Buffer> offsets = column(std::vector<Vec3>{shift(0, 0), shift(30, 0)});
    bind(*plain, "position", m_positions);
    bind(*plain, "offset", offsets);
    plain->execute();
    EXPECT_EQ(litPixels(), (std::set<Pixel>{{4, 4}, {34, 40}}));
}

/// Triangles of the square's corners, by their indices.
class IndexedTest : public DrawingTest {
protected:
    // Binds the members themselves, so a test can change the indices before or after this call.
    vyr::ref_ptr<Kernel> indexed(const std::string& attributes = "") {
        vyr::ref_ptr<Kernel> kernel =
            load(kernelElement("primitive='Triangles' " + attributes, "Flat",
                               "<Attribute name='position' type='Vec3' variableName='position'/>"
                               "<Indices type='UInt'/>"));
        bind(*kernel, "position", m_corners);
        bind(*kernel, "indices", m_indices);
        return kernel;
    }

    vyr::ref_ptr<vyrData::Buffer> m_corners =
        column(std::vector<Vec3>{corner(8, 8), corner(56, 8), corner(8, 56), corner(56, 56)});
    // Corners 1, 3 and 2 make the upper right half of the square, where x + y is above 64: (50,
    // 50) lies inside and (12, 12) outside.
    vyr::ref_ptr<vyrData::Buffer> m_indices = column(std::vector<std::uint64_t>{1, 3, 2});
};

TEST_F(IndexedTest, DrawsTheVerticesThatTheIndicesName) {
    const vyr::ref_ptr<Kernel> kernel = indexed();
    kernel->execute();
    EXPECT_EQ(colour(50, 50), WHITE);
    EXPECT_EQ(colour(12, 12), BLACK);

    // As many indices as vertices, which are twice as many as the triangles need.
    clear();
    write(*m_indices, std::vector<std::uint64_t>{0, 1, 2, 1, 3, 2});
    const vyr::ref_ptr<Kernel> both = indexed("numPrimitivesPerElement='2'");
    both->execute();
    EXPECT_EQ(colour(50, 50), WHITE);
    EXPECT_EQ(colour(12, 12), WHITE);
    EXPECT_EQ(colour(4, 4), BLACK);
}

TEST_F(IndexedTest, RefusesAnIndexPastTheRows) {
    // The corners fill rows 0 to 3, so 4 is the first index out of range.
    write(*m_indices, std::vector<std::uint64_t>{0, 1, 4});
    const vyr::ref_ptr<Kernel> kernel = indexed();
    EXPECT_EQ(vyr::test::failureOf([&] { kernel->execute(); }),
              kernel->getPath() + ": The index 4 reaches past the 4 rows of the attributes\n");

    // With this in scope, the same error lets execute() return, and the empty frame shows that the
    // valid indices 0 and 1 were not drawn either.
    vyr::test::ErrorsDoNotThrow quietly;
    kernel->execute();
    EXPECT_TRUE(litPixels().empty());

    // The same rows again, once they are mended.
    write(*m_indices, std::vector<std::uint64_t>{0, 1, 3});
    // The kernel that refused is used again without a reload. Corners 0, 1 and 3 make the lower
    // right half, which holds (50, 12).
    kernel->execute();
    EXPECT_EQ(colour(50, 12), WHITE);
}

} // namespace
} // namespace vyrGL::test
