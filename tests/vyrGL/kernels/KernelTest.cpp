/*
 * Loads kernel files and checks the kernels that come out of them: parameters and their order,
 * attribute locations, shader lookup, and the failures for input that can not be read. The tests
 * write an XML element and its shaders into the temporary folder, load the file, and then ask the
 * kernel or GL itself about the result. Errors are read from the thrown text, and where they are
 * also reported elsewhere, from the captured log or std::cerr. Some tests take the GL context away
 * for the length of a block, to see what loading and destroying a kernel do without it.
 */
#include "KernelFiles.h"

#include <vyr/object/Model.h>
#include <vyr/scheduler/Thread.h>
#include <vyr/value/Value.h>
#include <vyrData/Buffer.h>
#include <vyrData/format/TypeOf.h>
#include <vyrGL/Context.h>

#include "support/Descriptions.h"
#include "support/LogCapture.h"

#include <GL/glew.h>

#include <iostream>
#include <memory>
#include <vector>

namespace vyrGL::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using vyr::ref_ptr;
using vyr::test::failureOf;

// Keeps the order in which the kernel holds its parameters, since the tests compare the order as
// well as the names.
std::vector<std::string> parameterNames(const Kernel& kernel) {
    std::vector<std::string> names;
    for (const vyr::Parameter* parameter : kernel.getParameters())
        names.push_back(parameter->getName().str());
    return names;
}

using KernelFiles = KernelFileTest;

TEST_F(KernelFiles, LocateArrayAttributesInTheirOrderAndSharedOnesAfterThem) {
    // The elements are mixed on purpose: the shared attribute comes first, and a uniform and a
    // state stand between the arrays, so that file order alone would give other locations and
    // another parameter list.
    const ref_ptr<Kernel> kernel = loadKernel(R"xml(
<Kernel name="dots" device="OpenGL" primitive="Points">
  <SharedAttribute name="shift" type="Vec2" variableName="offset" value="0, 0"/>
  <Attribute name="positions" type="Vec3" variableName="position" bind="positions"/>
  <Uniform name="zoom" type="Real" variableName="scale" value="1"/>
  <State type="Capability" capability="GL_BLEND"/>
  <Attribute name="colors" type="Vec4" variableName="color" bind="colors"/>
  <Attribute name="sizes" type="Real" variableName="size" bind="sizes"/>
</Kernel>)xml");
    ASSERT_NE(kernel, nullptr);
    const GLuint program = kernel->getShaderProgram();
    ASSERT_NE(program, 0U);
    // The three arrays take 0, 1 and 2 in the order of their elements. "offset" is shared and
    // comes first in the file, yet gets 3, the next location after the arrays.
    EXPECT_EQ(glGetAttribLocation(program, "position"), 0);
    EXPECT_EQ(glGetAttribLocation(program, "color"), 1);
    EXPECT_EQ(glGetAttribLocation(program, "size"), 2);
    EXPECT_EQ(glGetAttribLocation(program, "offset"), 3);

    // The parameters are grouped by kind: the instance count, the state, the uniform, the arrays
    // in file order, and the shared attribute last.
    EXPECT_THAT(parameterNames(*kernel),
                ElementsAre("numInstances", "GL_BLEND", "zoom", "positions", "colors", "sizes", "shift"));
    EXPECT_EQ(kernel->getArrayParameter("positions")->getFormat()->fullName(), "Vec3:32bit");
    EXPECT_EQ(kernel->getArrayParameter("sizes")->getFormat()->fullName(), "Real:32bit");
    EXPECT_EQ(kernel->getArrayParameter("colors")->getBindPath().str(), "colors");
    EXPECT_EQ(kernel->getScalarParameter("shift")->getFormat()->fullName(), "Vec2:32bit");
    EXPECT_EQ(kernel->getTargetThread(), vyr::Thread::getMainThread());
    EXPECT_EQ(kernel->getModel(), Kernel::ClassModel());
    EXPECT_TRUE(kernel->getModel()->isCompatible(vyr::Kernel::ClassModel()));

    // A draw passes each array with as many components as its type has.
    const ref_ptr<vyr::Component> scene = new vyr::Component("scene");
    // The buffers carry the names that the kernel's attributes bind to, so the kernel finds them
    // once it is in the same component. One row each is enough for a draw.
    for (const auto& [name, format] : {std::pair("positions", vyrData::getFormat<vyr::Vec3>()),
                                       {"colors", vyrData::getFormat<vyr::Vec4>()},
                                       {"sizes", vyrData::getFormat<double>()}}) {
        const ref_ptr<vyrData::Buffer> column = new vyrData::Buffer(name, format, nullptr);
        column->resize(1, true);
        scene->addObject(column);
    }
    scene->addObject(kernel);
    kernel->execute();
    // The draw leaves its array settings in GL, where they can be read back: location 0 holds a
    // Vec3 and so 3 components, location 1 a Vec4 and so 4, location 2 a real and so 1. GL starts
    // every location at 4, so the 3 and the 1 can only come from the draw.
    for (const auto& [location, count] : {std::pair(0, 3), {1, 4}, {2, 1}}) {
        GLint size = 0;
        glGetVertexAttribiv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        EXPECT_EQ(size, count) << location;
    }
}

TEST_F(KernelFiles, GiveAnAttributeWithADivisorASecondParameter) {
    const ref_ptr<vyr::Component> scene = new vyr::Component("scene");
    // The divisor of "sizes" is the expression "@every", which names this value, so the value and
    // the kernel must be in the same component before the divisor is read.
    scene->addObject(new vyr::Value<std::uint64_t>("every", 3));
    const ref_ptr<Kernel> kernel = loadKernel(R"xml(
<Kernel name="dots" device="OpenGL" primitive="Points" numInstances="4">
  <Attribute name="positions" type="Vec3" variableName="position" bind="positions"/>
  <Attribute name="colors" type="Vec4" variableName="color" bind="colors" divisor="2"/>
  <Attribute name="sizes" type="Real" variableName="size" bind="sizes" divisor="@every"/>
</Kernel>)xml");
    ASSERT_NE(kernel, nullptr);
    scene->addObject(kernel);

    // A divisor parameter is named after its attribute and follows it directly. "positions"
    // declares no divisor and gets no such parameter.
    EXPECT_THAT(parameterNames(*kernel),
                ElementsAre("numInstances", "positions", "colors", "colors_divisor", "sizes", "sizes_divisor"));
    // The literal divisor gives 2, and the reference gives the 3 held by "every". Both parameters
    // are 32 bit, although "every" holds a 64 bit integer.
    for (const auto& [name, expected] : {std::pair("colors_divisor", 2.0), {"sizes_divisor", 3.0}}) {
        vyr::ScalarParameter* divisor = kernel->getScalarParameter(name);
        ASSERT_NE(divisor, nullptr) << name;
        EXPECT_EQ(divisor->getFormat()->fullName(), "UInt:32bit") << name;
        EXPECT_EQ(divisor->getReal(), expected) << name;
    }
    EXPECT_EQ(kernel->getScalarParameter("numInstances")->getReal(), 4);
}

TEST_F(KernelFiles, TakeOnlyTheFirstIndices) {
    // The two elements differ in type and in binding, so the checks below can tell which of them
    // was taken. Neither has a name: the parameter is called "indices" regardless.
    const ref_ptr<Kernel> kernel = loadKernel(R"xml(
<Kernel name="mesh" device="OpenGL" primitive="Triangles">
  <Attribute name="positions" type="Vec3" variableName="position" bind="positions"/>
  <Indices type="EntityPtr" bind="first"/>
  <Indices type="UInt" bind="second"/>
</Kernel>)xml");
    ASSERT_NE(kernel, nullptr);
    EXPECT_THAT(parameterNames(*kernel), ElementsAre("numInstances", "positions", "indices"));
    EXPECT_EQ(kernel->getArrayParameter("indices")->getBindPath().str(), "first");
    EXPECT_EQ(kernel->getArrayParameter("indices")->getFormat()->fullName(), "EntityPtr:IndexOnly");
    EXPECT_EQ(kernel->getScalarParameter("numInstances")->getReal(), 0) << "without instancing";
}

TEST_F(KernelFiles, FindTheirShadersBesideThemOrByTheirSourcePath) {
    const std::string absolute = m_folder.path() + "/plugins/elsewhere/Absolute";
    struct Case {
        std::string file;
        std::string sourcePath;
        std::string shaders;
    };
    // Without a source path the stem is the kernel file's own path less its ending. A dotted path
    // is searched for with its dots as slashes, so "shaders.Spheres" is found at "shaders/Spheres"
    // below "plugins". An absolute path is used as it stands.
    for (const Case& each : {
             // Only the ending goes, not the same text inside the folder's name.
             Case{"glow.vyrKernel.d/Glow.vyrKernel", "", "glow.vyrKernel.d/Glow"},
             Case{"kernels/Dotted.vyrKernel", "shaders.Spheres", "shaders/Spheres"},
             Case{"kernels/Absolute.vyrKernel", absolute, "elsewhere/Absolute"},
         }) {
        // The shaders are written at the expected place alone, so a program other than 0 shows
        // that the kernel looked there.
        writeShaders(each.shaders);
        // An empty path leaves the attribute out altogether.
        const std::string sourcePath = each.sourcePath.empty() ? "" : " sourcePath='" + each.sourcePath + "'";
        const std::string file =
            write(each.file, "<Kernel name='k' device='OpenGL' primitive='Points'" + sourcePath + "/>");
        const ref_ptr<Kernel> kernel = load(file);
        ASSERT_NE(kernel, nullptr) << each.file;
        EXPECT_NE(kernel->getShaderProgram(), 0U) << each.file;
    }
}

TEST_F(KernelFiles, RefuseShadersThatAreMissing) {
    writeShaders("halves/Half");
    // The vertex shader stays, so that the load gets past it and fails at the fragment shader.
    std::remove((m_folder.path() + "/plugins/halves/Half.frag").c_str());
    const std::string nowhere = m_folder.path() + "/plugins/nowhere/None";
    struct Case {
        std::string sourcePath;
        std::string failure;
    };
    // With both shaders missing the error names the ".vert" file, which is therefore looked for
    // first. The ".frag" file is named only when the other one is there.
    for (const Case& each : {
             Case{nowhere, "stat failed for file path '" + nowhere + ".vert'"},
             Case{m_folder.path() + "/plugins/halves/Half",
                  "stat failed for file path '" + m_folder.path() + "/plugins/halves/Half.frag'"},
         }) {
        const std::string file =
            write("kernels/Missing.vyrKernel",
                  "<Kernel name='k' device='OpenGL' primitive='Points' sourcePath='" + each.sourcePath + "'/>");
        EXPECT_EQ(failureOf([&] { (void)load(file); }), each.failure);
    }
}

TEST_F(KernelFiles, WarnOfADottedSourcePathThatLeadsNowhere) {
    const std::string file =
        write("kernels/Lost.vyrKernel", "<Kernel name='k' device='OpenGL' primitive='Points' sourcePath='no.such'/>");
    // The search finds nothing and leaves an empty stem. That is only a warning, so the load goes
    // on and fails at the path made of the empty stem and the ending, which is plain ".vert".
    vyr::test::LogCapture log(vyr::Notify::NOTIFY_WARNING);
    EXPECT_EQ(failureOf([&] { (void)load(file); }), "stat failed for file path '.vert'");
    EXPECT_EQ(log.take(), "Unable to locate shader source 'no/such'\n'' is not readable.\n");
}

TEST_F(KernelFiles, ReadShaderSourcesWithPlainLineEnds) {
    // Deriving from the shader class lets the test set the path itself and call readSource()
    // directly, so the text is seen before any GL call has to accept it.
    struct Source : VertexShader {
        explicit Source(const std::string& path) { m_path = path; }
        [[nodiscard]] std::string read() const {
            // The caller owns the array that readSource() returns, and it must end in a null
            // character to become a string here.
            const std::unique_ptr<char[]> text(readSource());
            return text.get();
        }
    };
    // Each "\r\n" turns into "\n", while the single "\r" at the end has no "\n" after it and
    // stays.
    EXPECT_EQ(Source(write("sources/Windows.vert", "void main()\r\n{\r\n}\r\n\r")).read(), "void main()\n{\n}\n\r");
    // An empty file gives an empty string and not a null pointer, which could not be made into a
    // std::string.
    EXPECT_EQ(Source(write("sources/Empty.vert", "")).read(), "");
}

TEST_F(KernelFiles, ReportAShaderThatDoesNotCompile) {
    // "nothing" is not declared, so the vertex shader fails to compile. The fragment shader is the
    // default one that works.
    const std::string stem = writeShaders("broken/Broken", "#version 120\nvoid main() { gl_Position = nothing; }\n");
    const std::string file = write("broken/Broken.vyrKernel", "<Kernel name='k' device='OpenGL' primitive='Points'/>");
    // The message is both thrown and written to std::cerr, there with a prefix before the colon.
    // What follows the line break is the driver's own text, so both checks match only a part.
    vyr::test::StreamCapture errors(std::cerr);
    EXPECT_THAT(failureOf([&] { (void)load(file); }), HasSubstr("Failed to compile shader " + stem + ".vert:\n"));
    EXPECT_THAT(errors.take(), HasSubstr(": Failed to compile shader " + stem + ".vert:\n"));
}

// Looking a uniform up in a program that did not link would be a GL error, which ends the process.
TEST_F(KernelFiles, ReportAProgramThatDoesNotLinkAndKeepTheKernel) {
    // This compiles, since a shader without main() is an error only at the link.
    const std::string stem = writeShaders("unlinked/Unlinked", "#version 120\nvoid notMain() {}\n");
    const std::string file = write("unlinked/Unlinked.vyrKernel", R"xml(
<Kernel name="k" device="OpenGL" primitive="Points">
  <Uniform name="zoom" type="Real" variableName="scale" value="1"/>
</Kernel>)xml");
    vyr::test::StreamCapture errors(std::cerr);
    // Unlike a failed compile, a failed link does not throw: the load gives a kernel whose program
    // is 0 and which still has its parameters.
    const ref_ptr<Kernel> kernel = load(file);
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(kernel->getShaderProgram(), 0U);
    EXPECT_THAT(errors.take(), HasSubstr(": Failed to link shader program: "));
    EXPECT_NE(kernel->getScalarParameter("zoom"), nullptr);

    // It draws with no program, to which no uniform could be handed.
    kernel->execute();
    // Starts at a value that GL does not report, so the 0 below must come from the query.
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
}

TEST_F(KernelFiles, LoadAsPlaceholdersWithoutAContext) {
    const std::string kernelFile = R"xml(
<Kernel name="dots" device="OpenGL" primitive="Points">
  <Attribute name="positions" type="Vec3" variableName="position" bind="positions"/>
  <Uniform name="zoom" type="Real" variableName="scale" value="1"/>
</Kernel>)xml";
    writeShaders("twice/Twice");
    const std::string file = write("twice/Twice.vyrKernel", kernelFile);

    ref_ptr<Kernel> placeholder;
    {
        // The context is away only until the end of this block, so the file is loaded once without
        // it and, further down, once with it.
        const WithoutContext none;
        placeholder = load(file);
    }
    ASSERT_NE(placeholder, nullptr);
    // The attribute and the uniform in the file leave no parameter in a placeholder. The instance
    // count stays, but is not required.
    EXPECT_THAT(parameterNames(*placeholder), ElementsAre("numInstances"));
    EXPECT_FALSE(placeholder->getScalarParameter("numInstances")->isRequired());
    EXPECT_EQ(placeholder->getShaderProgram(), 0U);
    EXPECT_EQ(placeholder->getTargetThread(), vyr::Thread::getMainThread());
    // Executing a placeholder is an error and not a silent skip. By default the error throws.
    EXPECT_EQ(failureOf([&] { placeholder->execute(); }), "Can not execute dummy GL kernel: '@dots'\n");
    {
        // With throwing turned off the same text goes to the log and execute() returns.
        const vyr::test::ErrorsDoNotThrow errorsGoOn;
        vyr::test::LogCapture log(vyr::Notify::NOTIFY_ERROR);
        placeholder->execute();
        EXPECT_EQ(log.take(), "Can not execute dummy GL kernel: '@dots'\n");
    }

    // The same file now gives a full kernel, so the placeholder from the first load is not handed
    // out again.
    const ref_ptr<Kernel> kernel = load(file);
    ASSERT_NE(kernel, nullptr);
    EXPECT_NE(kernel->getShaderProgram(), 0U);
    EXPECT_THAT(parameterNames(*kernel), ElementsAre("numInstances", "zoom", "positions"));
}

// Without the context the program went with it, as far as the kernel can tell; the driver frees it.
TEST_F(KernelFiles, OutliveTheirContextWithoutCallingGl) {
    // Not const, because the test gives up its reference inside the block below.
    ref_ptr<Kernel> kernel = loadKernel("<Kernel name='k' device='OpenGL' primitive='Points'/>");
    ASSERT_NE(kernel, nullptr);
    const GLuint program = kernel->getShaderProgram();
    ASSERT_NE(program, 0U);
    {
        const WithoutContext none;
        // Drops the test's reference while there is no context, so the kernel's destructor runs
        // without one.
        kernel = nullptr;
    }
    // The context is back, and the program is still there: the destructor did not delete it. The
    // test therefore deletes it itself.
    EXPECT_EQ(glIsProgram(program), GL_TRUE);
    glDeleteProgram(program);
}

TEST_F(KernelFiles, RefuseWhatTheyCanNotRead) {
    struct Case {
        const char* attributes;
        const char* children;
        const char* failure;
    };
    // Each case has a single mistake, so the expected message can not be hidden by another one.
    // The texts are matched in part, because some go on with the path of the file. A count such as
    // "2x" is refused as a whole and not read as 2.
    for (const auto& [attributes, children, failure] : {
             Case{"name='k'", "", "No primitive type specified!"},
             Case{"name='k' primitive='Hexagons'", "", "Unknown rendering primitive: 'Hexagons' in '"},
             Case{"name='k' primitive='Points' numPrimitivesPerElement='2x'", "",
                  "numPrimitivesPerElement is no whole number: '2x'"},
             Case{"primitive='Points'", "", "Must specify a name for the kernel!"},
             Case{"name='k' primitive='Points'", "<Uniform name='zoom' type='Real'/>",
                  "Uniform does not have a variable name!"},
             Case{"name='k' primitive='Points'", "<Attribute type='Vec3' variableName='position'/>",
                  "Attribute does not have a name!"},
             Case{"name='k' primitive='Points'", "<Attribute name='positions' type='Vec3'/>",
                  "Attribute does not have a variable name!"},
             Case{"name='k' primitive='Points'", "<SharedAttribute name='shift' type='Vec2'/>",
                  "Attribute does not have a variable name!"},
             Case{"name='k' primitive='Points'", "<Attribute name='positions' variableName='position'/>",
                  "Must specify a type!"},
             Case{"name='k' primitive='Points'", "<SharedAttribute name='tint' type='Vec4' variableName='gl_Color'/>",
                  "The variable name of an attribute may not begin with 'gl_': 'gl_Color'"},
             Case{"name='k' primitive='Points'", "<Attribute name='names' type='String' variableName='position'/>",
                  "Attribute 'names' has the type 'String', whose rows a shader can not read"},
             Case{"name='k' primitive='Points'", "<Indices type='Nothing'/>", "No type named 'Nothing'"},
             Case{"name='k' primitive='Points'", "<State type='Fog'/>", "Unknown State type: 'Fog' in '"},
         }) {
        // The device is given in every case, so that no case fails for want of one.
        const std::string element = std::string("<Kernel device='OpenGL' ") + attributes + ">" + children + "</Kernel>";
        EXPECT_THAT(failureOf([&] { (void)loadKernel(element); }), HasSubstr(failure)) << element;
    }

    // The limit depends on the driver and is asked for. The loop includes the limit itself, which
    // makes one attribute too many: with a limit of 16 it writes "a0" to "a16", which is 17.
    GLint maximum = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &maximum);
    std::string attributes;
    for (GLint index = 0; index <= maximum; ++index)
        attributes += "<Attribute name='a" + std::to_string(index) + "' type='Real' variableName='size'/>";
    // The attributes differ in name but share the variable "size", and the error is still the one
    // about their number. It gives both the count and the limit.
    EXPECT_EQ(failureOf([&] {
                  (void)loadKernel("<Kernel name='many' device='OpenGL' primitive='Points'>" + attributes +
                                   "</Kernel>");
              }),
              "The GL kernel '@many' has " + std::to_string(maximum + 1) + " attributes, more than the " +
                  std::to_string(maximum) + " that GL takes");
}

} // namespace
} // namespace vyrGL::test
