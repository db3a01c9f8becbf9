#include "Drawing.h"

#include "support/Descriptions.h"
#include "support/LogCapture.h"

#include <vyr/math/Matrix3x3.h>
#include <vyr/math/Matrix4x4.h>
#include <vyr/parameter/ScalarParameter.h>
#include <vyr/value/Value.h>

#include <functional>

namespace vyrGL::test {
namespace {

using vyr::Vec3;

/// A point whose colour is green when the uniform "u" holds what the shader expects, and red when it does not.
class UniformsTest : public DrawingTest {
protected:
    /// Shaders that declare the uniform so, and test it with the condition.
    std::string shaders(const std::string& declaration, const std::string& condition) {
        static int s_count = 0;
        const std::string name = "Uniform" + std::to_string(++s_count);
        m_folder.write(name + ".vert",
                       "#version 330\nin vec3 position;\nvoid main() { gl_Position = vec4(position, 1.0); }\n");
        m_folder.write(name + ".frag", "#version 330\nuniform " + declaration +
                                           " u;\nout vec4 color;\n"
                                           "void main() { color = " +
                                           condition + " ? vec4(0, 1, 0, 1) : vec4(1, 0, 0, 1); }\n");
        return m_folder.path() + '/' + name;
    }

    /// Draws one point with the uniform of that type set to the value.
    std::uint32_t draw(const char* type, const vyr::AbstractValue& value, const std::string& declaration,
                       const std::string& condition) {
        clear();
        const vyr::ref_ptr<Kernel> kernel =
            load(kernelElement("primitive='Points'", shaders(declaration, condition),
                               "<Attribute name='position' type='Vec3' variableName='position'/>"
                               "<Uniform name='u' type='" +
                                   std::string(type) + "' variableName='u'/>"));
        kernel->getScalarParameter("u")->getValue()->set(&value);
        bind(*kernel, "position", m_point);
        kernel->execute();
        return colour(10, 10);
    }

    vyr::ref_ptr<vyrData::Buffer> m_point = column(std::vector<Vec3>{centre(10, 10)});
};

template <typename T>
vyr::ref_ptr<vyr::AbstractValue> value(const T& element) {
    return new vyr::Value<T>("value", element);
}

TEST_F(UniformsTest, HandsEachTypeToTheProgram) {
    const struct {
        const char* type;
        vyr::ref_ptr<vyr::AbstractValue> value;
        const char* declaration;
        const char* condition;
    } cases[] = {
        {"Int", value<std::int64_t>(-3), "int", "u == -3"},
        // Integers reach int uniforms, signed or not, and those beyond what an int holds keep their bits: a sampler or
        // a shader without unsigned types takes them so.
        {"UInt", value<std::uint64_t>(4'000'000'000), "int", "uint(u) == 4000000000u"},
        {"UInt", value<std::uint64_t>(3), "sampler2D", "textureSize(u, 0).x >= 0"},
        {"Vec2i", value(vyr::Vec2i(-1, 2)), "ivec2", "u == ivec2(-1, 2)"},
        {"Vec3i", value(vyr::Vec3i(-1, 2, -3)), "ivec3", "u == ivec3(-1, 2, -3)"},
        {"Vec4i", value(vyr::Vec4i(-1, 2, -3, 4)), "ivec4", "u == ivec4(-1, 2, -3, 4)"},
        {"Vec2u", value(vyr::Vec2u(1, 3'000'000'000)), "ivec2", "uvec2(u) == uvec2(1u, 3000000000u)"},
        {"Vec3u", value(vyr::Vec3u(1, 2, 3'000'000'000)), "ivec3", "uvec3(u) == uvec3(1u, 2u, 3000000000u)"},
        {"Vec4u", value(vyr::Vec4u(1, 2, 3, 3'000'000'000)), "ivec4", "uvec4(u) == uvec4(1u, 2u, 3u, 3000000000u)"},
        {"Real", value(0.25), "float", "u == 0.25"},
        {"Vec2", value(vyr::Vec2(0.25, -2)), "vec2", "u == vec2(0.25, -2)"},
        {"Vec3", value(vyr::Vec3(0.25, -2, 8)), "vec3", "u == vec3(0.25, -2, 8)"},
        {"Vec4", value(vyr::Vec4(0.25, -2, 8, 1.5)), "vec4", "u == vec4(0.25, -2, 8, 1.5)"},
        // A row of ours is a column of the shader's: it multiplies row vectors from the left, as we do.
        {"Matrix3x3", value(vyr::Matrix3x3(1, 2, 3, 4, 5, 6, 7, 8, 9)), "mat3",
         "u[0] == vec3(1, 2, 3) && u[2] == vec3(7, 8, 9) && vec3(1, 0, 0) * u == vec3(1, 4, 7)"},
        {"Matrix4x4", value(vyr::Matrix4x4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)), "mat4",
         "u[0] == vec4(1, 2, 3, 4) && u[3] == vec4(13, 14, 15, 16)"},
        {"AffineMatrix4x4", value(vyr::AffineMatrix4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1)), "mat4",
         "u * vec4(1, 1, 1, 1) == vec4(6, 7, 8, 1)"},
    };
    for (const auto& uniform : cases) {
        SCOPED_TRACE(uniform.type);
        EXPECT_EQ(draw(uniform.type, *uniform.value, uniform.declaration, uniform.condition), GREEN);
    }
}

TEST_F(UniformsTest, RefusesATypeThatAProgramCanNotTake) {
    const vyr::ref_ptr<Kernel> kernel =
        load(kernelElement("primitive='Points'", shaders("bool", "u"),
                           "<Attribute name='position' type='Vec3' variableName='position'/>"
                           "<Uniform name='u' type='Bool' value='true' variableName='u'/>"));
    bind(*kernel, "position", m_point);
    EXPECT_EQ(vyr::test::failureOf([&] { kernel->execute(); }),
              kernel->getPath() +
                  ": The uniform 'u' has the type 'Bool', which the kernel can not hand to its program\n");

    vyr::test::ErrorsDoNotThrow quietly;
    kernel->execute();
    EXPECT_TRUE(litPixels().empty());
}

} // namespace
} // namespace vyrGL::test
