/*
 * Checks the GL states that a kernel's description can set, and that a draw puts them back
 * afterwards. Each kind of state is drawn without and with it, and one pixel tells the difference.
 * Another test lets a state follow a value of the scene. The last two compare the state of the
 * context before and after a kernel with many states, and after a GL task whose subtask changes
 * the line width and the matrix. All tests share one context, so a state left behind would reach
 * the next test.
 */
#include "Drawing.h"

#include <vyr/object/Component.h>
#include <vyr/scheduler/Thread.h>
#include <vyr/value/Value.h>
#include <vyrGL/Task.h>

#include <GL/glew.h>

#include <array>
#include <sstream>

namespace vyrGL::test {
namespace {

using vyr::Vec3;

class StatesTest : public DrawingTest {
protected:
    static std::string state(const std::string& attributes) { return "<State " + attributes + "/>"; }

    /// A kernel that draws white with the shaders, the positions of the column "position" and these states.
    vyr::ref_ptr<Kernel> drawWith(const char* primitive, const char* shaders, const std::vector<Vec3>& vertices,
                                  const std::string& states) {
        vyr::ref_ptr<Kernel> kernel =
            load(kernelElement(std::string("primitive='") + primitive + "'", shaders,
                               states + "<Attribute name='position' type='Vec3' variableName='position'/>"));
        // Each column is kept until the test ends, so it outlives the kernel's draws even though
        // the caller never sees it.
        m_positions.push_back(column(vertices));
        bind(*kernel, "position", m_positions.back());
        return kernel;
    }

    /// Whether the pixel's depth is nearer than the far plane.
    static bool hasDepth(int x, int y) {
        // Reads the depth buffer of the current frame. It is meaningful only if depth was cleared
        // to 1, since any smaller value counts as drawn.
        float depth = 1;
        glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        return depth < 1;
    }

    std::vector<vyr::ref_ptr<vyrData::Buffer>> m_positions;
};

TEST_F(StatesTest, AppliesEachKindOfState) {
    // Counted from the bottom left, these corners run clockwise, which makes the triangle a back
    // face under GL's default winding. It covers the pixels where x + y is below 64, so (12, 12)
    // and (20, 20) lie inside.
    const std::vector<Vec3> clockwise = {corner(8, 8), corner(8, 56), corner(56, 8)};
    const std::vector<Vec3> line = {centre(4, 20), centre(60, 20)};
    const std::vector<Vec3> point = {centre(20, 20)};
    const std::string sprites = state("type='Capability' capability='GL_POINT_SPRITE_ARB'") +
                                state("type='Setting' feature='glPointSize' value='8'");
    const struct {
        const char* what;
        const char* primitive;
        const char* shaders;
        std::vector<Vec3> vertices;
        // States set in both runs, on which the state under test depends.
        std::string others;
        std::string state;
        Pixel probe;
        bool isLitWithout;
        bool isLitWith;
        // Looks at the depth of the probe and not its colour. With the depth mask off the triangle
        // still turns white, so colour would show no difference.
        bool probesDepth = false;
        // The value that depth is cleared to before the draw. At 0, the near plane, the triangle
        // fails the depth test and appears only once the state turns the test off.
        float clearDepth = 1;
    } cases[] = {
        {"culling",
         "Triangles",
         "Flat",
         clockwise,
         "",
         state("type='Capability' capability='GL_CULL_FACE'"),
         {12, 12},
         true,
         false},
        // The depth test is on for every draw, unless a state turns it off.
        {"no depth test",
         "Triangles",
         "Flat",
         clockwise,
         "",
         state("type='Capability' capability='GL_DEPTH_TEST' value='false'"),
         {12, 12},
         false,
         true,
         false,
         0},
        {"point size",
         "Points",
         "Flat",
         point,
         "",
         state("type='Setting' feature='glPointSize' value='5'"),
         {22, 22},
         false,
         true},
        {"line width",
         "Lines",
         "Flat",
         line,
         "",
         state("type='Setting' feature='glLineWidth' value='3'"),
         {30, 21},
         false,
         true},
        {"depth mask",
         "Triangles",
         "Flat",
         clockwise,
         "",
         state("type='Setting' feature='glDepthMask' value='GL_FALSE'"),
         {12, 12},
         true,
         false,
         true},
        {"polygon mode",
         "Triangles",
         "Flat",
         clockwise,
         "",
         state("type='Setting2' feature='glPolygonMode' face='GL_FRONT_AND_BACK' mode='GL_LINE'"),
         {20, 20},
         true,
         false},
        // The texture coordinates run across a point sprite: black at its bottom left, red to the right.
        {"texture environment",
         "Points",
         "Sprite",
         point,
         sprites,
         state("type='Setting3' feature='glTexEnvi' value1='GL_POINT_SPRITE_ARB' value2='GL_COORD_REPLACE_ARB' "
               "value3='GL_TRUE'"),
         {23, 17},
         false,
         true},
    };
    // The probes sit where only the state makes a difference. A point of size 5 at (20, 20) covers
    // pixels 18 to 22, so (22, 22) is its last corner; a line of width 3 at y 20 covers rows 19 to
    // 21. In line mode the triangle keeps only its outline, so (20, 20) goes dark.
    for (const auto& drawing : cases) {
        SCOPED_TRACE(drawing.what);
        for (const bool withState : {false, true}) {
            glClearDepth(drawing.clearDepth);
            // glClear obeys the depth mask, so this also relies on the kernel before it having
            // turned depth writes on again.
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            // Back to the far plane, so that the value of one case does not stay in the context.
            glClearDepth(1);
            const vyr::ref_ptr<Kernel> kernel = drawWith(drawing.primitive, drawing.shaders, drawing.vertices,
                                                         drawing.others + (withState ? drawing.state : std::string()));
            kernel->execute();
            const auto [x, y] = drawing.probe;
            const bool isLit = drawing.probesDepth ? hasDepth(x, y) : colour(x, y) != BLACK;
            EXPECT_EQ(isLit, withState ? drawing.isLitWith : drawing.isLitWithout) << "with the state: " << withState;
        }
    }
}

TEST_F(StatesTest, EnablesACapabilityAsTheValueItFollowsSays) {
    const std::vector<Vec3> clockwise = {corner(8, 8), corner(8, 56), corner(56, 8)};
    const vyr::ref_ptr<vyr::Component> scene = new vyr::Component("scene");
    const vyr::ref_ptr<vyr::Value<bool>> culling = new vyr::Value<bool>("culling", true);
    scene->addObject(culling);
    const vyr::ref_ptr<Kernel> kernel =
        drawWith("Triangles", "Flat", clockwise, state("type='Capability' capability='GL_CULL_FACE' bind='culling'"));
    scene->addObject(kernel);
    // Comes after both objects are in the scene, so that the name 'culling' in the state can be
    // found.
    scene->rebind();

    kernel->execute();
    EXPECT_EQ(colour(12, 12), BLACK);

    // The value is changed without another rebind(), so the state must read it at each draw. No
    // clear is needed, because the culled triangle left no pixel behind.
    culling->set(false);
    kernel->execute();
    EXPECT_EQ(colour(12, 12), WHITE);
}

/// The GL state that a draw touches, read back.
std::string glState() {
    // Writes one line for each value, so that a failed comparison of two such texts shows which
    // state differs.
    std::ostringstream state;
    const auto integer = [&state](const char* name, GLenum what) {
        GLint value = 0;
        glGetIntegerv(what, &value);
        state << name << ' ' << value << '\n';
    };
    const auto real = [&state](const char* name, GLenum what) {
        GLfloat value = 0;
        glGetFloatv(what, &value);
        state << name << ' ' << value << '\n';
    };
    integer("program", GL_CURRENT_PROGRAM);
    integer("array buffer", GL_ARRAY_BUFFER_BINDING);
    integer("element array buffer", GL_ELEMENT_ARRAY_BUFFER_BINDING);
    for (GLuint location = 0; location < 4; ++location) {
        // Both are kept per attribute location, and neither shows up in the bindings above.
        for (const GLenum what : {GL_VERTEX_ATTRIB_ARRAY_ENABLED, GL_VERTEX_ATTRIB_ARRAY_DIVISOR}) {
            GLint value = 0;
            glGetVertexAttribiv(location, what, &value);
            state << "attribute " << location << ' ' << what << ' ' << value << '\n';
        }
    }
    for (const GLenum capability : {GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE, GL_POINT_SPRITE, GL_PROGRAM_POINT_SIZE})
        state << "capability " << capability << ' ' << static_cast<int>(glIsEnabled(capability)) << '\n';
    real("point size", GL_POINT_SIZE);
    real("line width", GL_LINE_WIDTH);
    integer("depth mask", GL_DEPTH_WRITEMASK);
    // The query writes two values, for front and back faces, so a single GLint would be too small.
    std::array<GLint, 2> polygonMode{};
    glGetIntegerv(GL_POLYGON_MODE, polygonMode.data());
    state << "polygon mode " << polygonMode[0] << ' ' << polygonMode[1] << '\n';
    // Belongs to the texture unit that is active, so two calls compare only if the same unit is
    // active at both.
    GLint coordReplace = 0;
    glGetTexEnviv(GL_POINT_SPRITE, GL_COORD_REPLACE, &coordReplace);
    state << "coordinate replacement " << coordReplace << '\n';
    return state.str();
}

TEST_F(StatesTest, LeavesTheGlStateAsItWas) {
    // Uses instancing, indices and each kind of state element at once, so that a single draw
    // touches nearly everything glState() reads.
    const vyr::ref_ptr<Kernel> kernel = load(kernelElement(
        "primitive='Triangles' numInstances='2'", "Offset",
        state("type='Capability' capability='GL_CULL_FACE'") +
            state("type='Capability' capability='GL_POINT_SPRITE_ARB'") +
            state("type='Capability' capability='GL_VERTEX_PROGRAM_POINT_SIZE_ARB'") +
            state("type='Capability' capability='GL_BLEND' value='false'") +
            state("type='Setting' feature='glPointSize' value='4'") +
            state("type='Setting' feature='glLineWidth' value='2'") +
            state("type='Setting' feature='glDepthMask' value='GL_FALSE'") +
            state("type='Setting2' feature='glPolygonMode' face='GL_FRONT_AND_BACK' mode='GL_LINE'") +
            state("type='Setting3' feature='glTexEnvi' value1='GL_POINT_SPRITE_ARB' value2='GL_COORD_REPLACE_ARB' "
                  "value3='GL_TRUE'") +
            "<Attribute name='position' type='Vec3' variableName='position'/>"
            "<Attribute name='offset' type='Vec3' variableName='offset' divisor='1'/>"
            "<Indices type='UInt'/>"));
    const vyr::ref_ptr<vyrData::Buffer> corners = column(std::vector<Vec3>{corner(8, 8), corner(56, 8), corner(8, 56)});
    const vyr::ref_ptr<vyrData::Buffer> offsets = column(std::vector<Vec3>{Vec3(), Vec3(0.1, 0, 0)});
    const vyr::ref_ptr<vyrData::Buffer> indices = column(std::vector<std::uint64_t>{0, 1, 2});
    bind(*kernel, "position", corners);
    bind(*kernel, "offset", offsets);
    bind(*kernel, "indices", indices);

    // Once with the state that the tests start with, and once with another.
    const std::string fresh = glState();
    kernel->execute();
    EXPECT_EQ(glState(), fresh);
    // A draw that was left out would leave the state alone as well, so equal states prove
    // something only if pixels were lit.
    EXPECT_FALSE(litPixels().empty());

    // None of these sizes match the kernel's own, 2 for lines and 4 for points. A kernel that
    // reset to GL's defaults instead of the values it found could pass the first round but not
    // this one.
    glLineWidth(3);
    glPointSize(2);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    const std::string changed = glState();
    kernel->execute();
    EXPECT_EQ(glState(), changed);
    // Set back by hand, since the context outlives the test and GlTest::SetUp() does not touch
    // these. The next test expects a line width of 1.
    glLineWidth(1);
    glPointSize(1);
    glDisable(GL_DEPTH_TEST);
}

TEST_F(StatesTest, AGlTaskRestoresWhatItsSubtasksChange) {
    const vyr::ref_ptr<Task> task = new Task("frame", nullptr);
    EXPECT_EQ(task->getTargetThread(), vyr::Thread::getMainThread());
    GLfloat widthInside = 0;
    // The subtask writes to a local by reference, which works because the task is executed while
    // that local is in scope.
    task->addSubtask(new vyr::Task("draw", [&widthInside] {
        glLineWidth(5);
        glGetFloatv(GL_LINE_WIDTH, &widthInside);
        glTranslatef(1, 2, 3);
    }));

    task->execute();
    // Shows that the subtask ran and its width took effect; without this, the checks below would
    // also pass if nothing had happened.
    EXPECT_EQ(widthInside, 5);
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 1);
    std::array<GLfloat, 16> matrix{};
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix.data());
    // GL stores matrices by column, so elements 12 to 14 hold the translation. Left in place, the
    // subtask's move would show as 1 here and 3 in element 14.
    EXPECT_EQ(matrix[12], 0);
    EXPECT_EQ(matrix[14], 0);
}

} // namespace
} // namespace vyrGL::test
