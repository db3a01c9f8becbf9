/*
 * Draws two points whose colour comes from a shared attribute, a value written in the kernel's
 * description and not read from a column. One test goes through the types that can be handed to
 * the program, the other checks that a different type is refused when the kernel is executed.
 */
#include "Drawing.h"

#include "support/Descriptions.h"
#include "support/LogCapture.h"

namespace vyrGL::test {
namespace {

using vyr::Vec3;

/// Points tinted by an attribute that is the same for all of them.
class SharedAttributesTest : public DrawingTest {
protected:
    vyr::ref_ptr<Kernel> tinted(const std::string& type, const std::string& value) {
        vyr::ref_ptr<Kernel> kernel =
            load(kernelElement("primitive='Points'", "Tinted",
                               "<SharedAttribute name='tint' type='" + type + "' value='" + value +
                                   "' variableName='tint'/>"
                                   "<Attribute name='position' type='Vec3' variableName='position'/>"));
        bind(*kernel, "position", m_points);
        return kernel;
    }

    // Two points, so that a tint that reaches only the first vertex is noticed.
    vyr::ref_ptr<vyrData::Buffer> m_points = column(std::vector<Vec3>{centre(10, 10), centre(30, 40)});
};

TEST_F(SharedAttributesTest, SetsEachTypeForAllVertices) {
    // The components that a type leaves out are 0, and alpha 1.
    const struct {
        const char* type;
        const char* value;
        std::uint32_t colour;
    } cases[] = {
        {"Real", "1", RED},
        {"Vec2", "0, 1", GREEN},
        {"Vec3", "0, 0, 1", BLUE},
        {"Vec4", "1, 1, 0, 1", YELLOW},
    };
    // For example, the Vec2 "0, 1" is filled up to (0, 1, 0, 1), which is green.
    for (const auto& tint : cases) {
        SCOPED_TRACE(tint.type);
        clear();
        tinted(tint.type, tint.value)->execute();
        EXPECT_EQ(colour(10, 10), tint.colour);
        EXPECT_EQ(colour(30, 40), tint.colour);
    }
}

TEST_F(SharedAttributesTest, RefusesATypeThatIsNoVector) {
    // Loading stays outside failureOf, because the type is refused only at execute().
    const vyr::ref_ptr<Kernel> kernel = tinted("Int", "1");
    EXPECT_EQ(vyr::test::failureOf([&] { kernel->execute(); }),
              kernel->getPath() +
                  ": The shared attribute 'tint' has the type 'Int', which the kernel can not hand to its program\n");

    // Now the error does not throw, and the draw must still be left out.
    vyr::test::ErrorsDoNotThrow quietly;
    kernel->execute();
    EXPECT_TRUE(litPixels().empty());
}

} // namespace
} // namespace vyrGL::test
