/*
 * Checks when a GL context counts as current, and what init() does when it is repeated or finds no
 * context. The ContextTest cases use the context of their fixture. The others run in a fresh
 * process, since an init() that was already done would be ignored.
 */
#include "GlContext.h"

#include <vyr/Init.h>
#include <vyrGL/Context.h>

#include "support/ChildProcess.h"
#include "support/Descriptions.h"
#include "support/LogCapture.h"

#include <GL/glew.h>

namespace vyrGL::test {
namespace {

using ContextTest = GlTest;

TEST_F(ContextTest, IsCurrentOnlyWhereItWasMadeCurrent) {
    EXPECT_TRUE(hasContext());
    EXPECT_NE(getCurrentContext(), nullptr);
    {
        WithoutContext none;
        EXPECT_FALSE(hasContext());
        EXPECT_EQ(getCurrentContext(), nullptr);
    }
    EXPECT_TRUE(hasContext());
}

TEST_F(ContextTest, InitSetsTheBlendFunctionOnceAndWarnsAfter) {
    GLint source = 0;
    GLint destination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_NE(glGenBuffers, nullptr);

    // Differs from what init() sets, so a second call that set the blend function again would be
    // noticed.
    glBlendFunc(GL_ONE, GL_ZERO);
    vyr::test::LogCapture log(vyr::Notify::NOTIFY_WARNING);
    init();
    EXPECT_EQ(log.take(), "vyrGL::init() called multiple times, ignoring...\n");
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    EXPECT_EQ(source, GL_ONE);
}

// GLEW finds no GL version to load the entry points of while no context is current.
TEST(InitWithoutAContext, SaysWhyTheEntryPointsCouldNotBeLoaded) {
    vyr::test::inFreshProcess([] {
        vyrCore::init();
        EXPECT_THAT(vyr::test::failureOf(init),
                    testing::HasSubstr("Failed to initialize GLEW: \"Missing GL version\" (1)"));
    });
}

TEST(InitWithoutAContext, GoesOnSafelyWhenErrorsDoNotThrow) {
    vyr::test::inFreshProcess([] {
        vyrCore::init();
        // With exceptions off, init() has to return after the failed load, and the log is the only
        // place that tells of it.
        const vyr::test::ErrorsDoNotThrow quiet;
        vyr::test::LogCapture log(vyr::Notify::NOTIFY_ERROR);
        init();
        EXPECT_THAT(log.take(), testing::HasSubstr("Failed to initialize GLEW"));
        EXPECT_FALSE(hasContext());
    });
}

} // namespace
} // namespace vyrGL::test
