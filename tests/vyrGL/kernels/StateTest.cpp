/*
 * Checks that a state read from XML puts its setting into OpenGL when it is applied. A fixture
 * helper parses the text and hands its first element to State::load; the tests then call apply and
 * read the value back from GL itself. One table covers what loads and how it shows in GL, another
 * the texts of refused descriptions. Between them a capability is put into a kernel and scene,
 * where a bound value and then the kernel's parameter decide what apply does. Changes to GL state
 * are bracketed by glPushAttrib and glPopAttrib, as the context outlives a single case.
 */
#include "KernelFiles.h"

#include <vyr/value/Value.h>
#include <vyrGL/State.h>

#include "support/Descriptions.h"

#include <GL/glew.h>

#include <functional>
#include <vector>

namespace vyrGL::test {
namespace {

using testing::HasSubstr;
using vyr::ref_ptr;
using vyr::test::failureOf;

class States : public KernelFileTest {
protected:
    /// From a document named like a kernel file.
    static ref_ptr<State> loadState(const std::string& xml) {
        // This name is what some failures quote, as in "Unknown State type: 'Fog' in
        // 'states.vyrKernel'", so changing it breaks the table of refusals.
        vyr::TiXmlDocument document("states.vyrKernel");
        document.Parse(xml.c_str());
        // The document is destroyed on return, so the state is applied after its XML is gone and
        // must have taken what it needs while loading.
        return State::load(document.FirstChildElement(), nullptr);
    }

    static bool isEnabled(GLenum capability) { return glIsEnabled(capability) == GL_TRUE; }

    // The count must cover what GL writes for the name, as glGetIntegerv takes no size:
    // GL_POLYGON_MODE writes two integers, front and then back, GL_DEPTH_WRITEMASK one. A smaller
    // count would let it write past the vector.
    static std::vector<GLint> integers(GLenum name, int count) {
        std::vector<GLint> values(static_cast<std::size_t>(count));
        glGetIntegerv(name, values.data());
        return values;
    }
};

TEST_F(States, SetWhatTheirElementsSay) {
    struct Case {
        const char* xml;
        std::function<void()> before;
        std::function<std::vector<GLint>()> read;
        std::vector<GLint> expected;
    };
    // Gives a reader that asks GL when it is called, after apply, not when the table is built. It
    // copies the capability because the parameter is gone by then.
    const auto enabled = [](GLenum capability) { return [=] { return std::vector<GLint>{isEnabled(capability)}; }; };
    // The factor of ten keeps one decimal through the cast to an integer: a point size of 5.5
    // reads as 55 and a line width of 3 as 30.
    const auto real = [](GLenum name) {
        return [=] {
            GLfloat value = 0;
            glGetFloatv(name, &value);
            return std::vector<GLint>{static_cast<GLint>(value * 10)};
        };
    };
    // Enough where GL's initial value already differs from the expected one. The depth test is off
    // at first, so the case that switches it off has to enable it beforehand, or it would pass
    // without apply doing anything.
    const auto nothing = [] {};
    const std::vector<Case> cases = {
        {"<State type='Capability' capability='GL_CULL_FACE'/>", nothing, enabled(GL_CULL_FACE), {1}},
        {"<State type='Capability' capability='GL_BLEND'/>", nothing, enabled(GL_BLEND), {1}},
        {"<State type='Capability' capability='GL_LIGHTING' value='true'/>", nothing, enabled(GL_LIGHTING), {1}},
        {"<State type='Capability' capability='GL_TEXTURE_2D'/>", nothing, enabled(GL_TEXTURE_2D), {1}},
        {"<State type='Capability' capability='GL_POINT_SPRITE_ARB'/>", nothing, enabled(GL_POINT_SPRITE), {1}},
        {"<State type='Capability' capability='GL_VERTEX_PROGRAM_POINT_SIZE_ARB'/>",
         nothing,
         enabled(GL_VERTEX_PROGRAM_POINT_SIZE),
         {1}},
        {"<State type='Capability' capability='GL_DEPTH_TEST' value='false'/>",
         [] { glEnable(GL_DEPTH_TEST); },
         enabled(GL_DEPTH_TEST),
         {0}},
        {"<State type='Setting' feature='glPointSize' value='5.5'/>", nothing, real(GL_POINT_SIZE), {55}},
        {"<State type='Setting' feature='glLineWidth' value='3'/>", nothing, real(GL_LINE_WIDTH), {30}},
        {"<State type='Setting' feature='glDepthMask' value='GL_FALSE'/>",
         nothing,
         [] { return integers(GL_DEPTH_WRITEMASK, 1); },
         {GL_FALSE}},
        {"<State type='Setting2' feature='glPolygonMode' face='GL_FRONT_AND_BACK' mode='GL_LINE'/>",
         nothing,
         [] { return integers(GL_POLYGON_MODE, 2); },
         {GL_LINE, GL_LINE}},
        {"<State type='Setting2' feature='glPolygonMode' face='GL_BACK' mode='GL_POINT'/>",
         nothing,
         [] { return integers(GL_POLYGON_MODE, 2); },
         {GL_FILL, GL_POINT}},
        {"<State type='Setting2' feature='glPolygonMode' face='GL_FRONT' mode='GL_FILL'/>",
         [] { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); },
         [] { return integers(GL_POLYGON_MODE, 2); },
         {GL_FILL, GL_LINE}},
        {"<State type='Setting3' feature='glTexEnvi' value1='GL_POINT_SPRITE_ARB' value2='GL_COORD_REPLACE_ARB' "
         "value3='GL_TRUE'/>",
         nothing,
         [] {
             // Starts at a value that is neither GL_TRUE nor GL_FALSE, so a query that writes
             // nothing can not pass.
             GLint value = -1;
             glGetTexEnviv(GL_POINT_SPRITE, GL_COORD_REPLACE, &value);
             return std::vector<GLint>{value};
         },
         {GL_TRUE}},
    };
    for (const Case& each : cases) {
        // Without the push and the pop one case would leak into the next: the first polygon mode
        // case leaves both faces at GL_LINE, while the one after it sets only the back and expects
        // the front to be GL_FILL.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        // Runs after the push, so that what it prepares is undone too.
        each.before();
        const ref_ptr<State> state = loadState(each.xml);
        ASSERT_NE(state, nullptr) << each.xml;
        state->apply();
        EXPECT_EQ(each.read(), each.expected) << each.xml;
        glPopAttrib();
    }
}

TEST_F(States, SwitchACapabilityAsTheValueThatItFollows) {
    const ref_ptr<vyr::Component> scene = new vyr::Component("scene");
    const ref_ptr<vyr::Value<bool>> blend = new vyr::Value<bool>("blend", false);
    scene->addObject(blend);
    // The temporary ref_ptr from loadState lives until the end of this statement, so the new
    // ref_ptr takes hold of the state before the temporary lets go of it.
    const ref_ptr<CapabilityState> state = dynamic_cast<CapabilityState*>(
        loadState("<State type='Capability' capability='GL_BLEND' bind='blend'/>").get());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getCapability(), static_cast<std::uint32_t>(GL_BLEND));

    const ref_ptr<Kernel> kernel = new Kernel("k");
    kernel->addState(state);
    // A null state is accepted and must not disturb the one added before it.
    kernel->addState(nullptr);
    // The state was loaded without any link to the scene, so the name 'blend' can lead to the
    // value only once the kernel that holds the state has joined it.
    scene->addObject(kernel);
    // The kernel offers the state's switch as a parameter named after the capability. It is a Bool
    // that is only read, since the state takes the value and does not write it.
    vyr::ScalarParameter* parameter = kernel->getScalarParameter("GL_BLEND");
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->getAccessMode(), vyr::Parameter::READ);
    EXPECT_EQ(parameter->getType()->getName(), "Bool");

    glPushAttrib(GL_ENABLE_BIT);
    // Blending is on at the start, so the first expected false shows that apply disables it and
    // does not merely leave it alone.
    glEnable(GL_BLEND);
    const auto appliedIsEnabled = [&] {
        state->apply();
        return isEnabled(GL_BLEND);
    };
    EXPECT_FALSE(appliedIsEnabled());
    // No new binding is needed after a change: the next apply reads the value afresh.
    blend->set(true);
    EXPECT_TRUE(appliedIsEnabled());
    blend->set(false);
    EXPECT_FALSE(appliedIsEnabled());

    // The kernel's parameter switches it too.
    const ref_ptr<vyr::Value<bool>> other = new vyr::Value<bool>("other", true);
    // Binding the parameter again replaces the source. At this point blend is false and other is
    // true, so an enabled GL_BLEND can only come from other.
    parameter->bind(other.get());
    EXPECT_TRUE(appliedIsEnabled());
    other->set(false);
    EXPECT_FALSE(appliedIsEnabled());
    glPopAttrib();
}

TEST_F(States, RefuseWhatTheyCanNotRead) {
    // The braced list in the loop has no type of its own, so its entries spell out Case to let the
    // compiler deduce one.
    struct Case {
        const char* xml;
        const char* failure;
    };
    // The entries also pin the order of the checks. Setting2 with glFog fails by its feature
    // though face and mode are missing as well, and with three unknown values glTexEnvi names
    // 'three', the last. Names are matched by case, so gl_false is unknown, and GL_TEXTURE_2D is
    // refused as a glTexEnvi value although it is a known capability.
    for (const auto& [xml, failure] : {
             Case{"<State capability='GL_BLEND'/>", "Could not get attribute 'type'"},
             Case{"<State type='Fog'/>", "Unknown State type: 'Fog' in 'states.vyrKernel'"},
             Case{"<State type='Setting'/>", "Could not get attribute 'feature'"},
             Case{"<State type='Setting' feature='glFog' value='1'/>", "Unknown Setting feature 'glFog'"},
             Case{"<State type='Setting2' feature='glFog'/>", "Unknown Setting2 feature 'glFog'"},
             Case{"<State type='Setting3' feature='glFog'/>", "Unknown Setting3 feature 'glFog'"},
             Case{"<State type='Setting' feature='glPointSize'/>", "Could not get attribute 'value'"},
             Case{"<State type='Setting' feature='glDepthMask' value='gl_false'/>", "Unknown OpenGL enum: gl_false"},
             Case{"<State type='Setting2' feature='glPolygonMode' face='GL_FRONT'/>", "Could not get attribute 'mode'"},
             Case{"<State type='Setting3' feature='glTexEnvi' value1='GL_POINT_SPRITE_ARB' value2='GL_TEXTURE_2D' "
                  "value3='GL_TRUE'/>",
                  "Unknown OpenGL enum: GL_TEXTURE_2D"},
             Case{"<State type='Setting3' feature='glTexEnvi' value1='one' value2='two' value3='three'/>",
                  "Unknown OpenGL enum: three"},
             // GL would refuse these at the draw.
             Case{"<State type='Setting' feature='glPointSize' value='0'/>",
                  "glPointSize can not take 0 as its 'value'"},
             Case{"<State type='Setting' feature='glLineWidth' value='-2'/>",
                  "glLineWidth can not take -2 as its 'value'"},
             // Cut to the 8 bits of a flag, another enumerant would read as true or false by chance.
             Case{"<State type='Setting' feature='glDepthMask' value='GL_POINT'/>",
                  "glDepthMask can not take GL_POINT as its 'value'"},
             Case{"<State type='Setting' feature='glDepthMask' value='GL_FRONT_AND_BACK'/>",
                  "glDepthMask can not take GL_FRONT_AND_BACK as its 'value'"},
             Case{"<State type='Setting2' feature='glPolygonMode' face='GL_TRUE' mode='GL_LINE'/>",
                  "glPolygonMode can not take GL_TRUE as its 'face'"},
             Case{"<State type='Setting2' feature='glPolygonMode' face='GL_BACK' mode='GL_FRONT'/>",
                  "glPolygonMode can not take GL_FRONT as its 'mode'"},
             Case{"<State type='Setting3' feature='glTexEnvi' value1='GL_POINT_SPRITE_ARB' "
                  "value2='GL_COORD_REPLACE_ARB' value3='GL_FILL'/>",
                  "glTexEnvi can not take GL_FILL as its 'value3'"},
             Case{"<State type='Capability'/>", "Capability does not have a name!"},
             Case{"<State type='Capability' capability='GL_FOG'/>",
                  "Unknown OpenGL capability: GL_FOG in 'states.vyrKernel'"},
             Case{"<State type='Capability' capability='GL_BLEND' value='yes'/>", "Unknown boolean value 'yes'"},
         }) {
        // Only a part of the message is compared, so an entry needs a text that is distinctive
        // enough; an empty one would match anything.
        EXPECT_THAT(failureOf([&] { (void)loadState(xml); }), HasSubstr(failure)) << xml;
    }
}

} // namespace
} // namespace vyrGL::test
