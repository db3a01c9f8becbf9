#include "GlContext.h"

#include <vyrGL/Context.h>

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <dlfcn.h>

namespace vyrGL::test {

GLFWwindow* GlTest::window() {
    static GLFWwindow* const s_window = []() -> GLFWwindow* {
        // At exit the GL dispatcher unloads Mesa's GLX library, the only holder of what Mesa and Xlib keep for the
        // display, and LeakSanitizer would count that as leaked. Kept mapped, the library keeps it in view.
        dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_NODELETE);
        if (!glfwInit())
            return nullptr;
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        GLFWwindow* window = glfwCreateWindow(SIZE, SIZE, "vyrGL tests", nullptr, nullptr);
        if (!window)
            return nullptr;
        glfwMakeContextCurrent(window);
        vyrGL::init();
        return window;
    }();
    return s_window;
}

void GlTest::SetUp() {
    ASSERT_NE(window(), nullptr) << "No OpenGL context: run the test under tests/vyrGL/xvfb.sh or on a display";
    glfwMakeContextCurrent(window());
    ASSERT_TRUE(vyrGL::hasContext());
    glViewport(0, 0, SIZE, SIZE);
    clear();
}

void GlTest::TearDown() {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

GlTest::WithoutContext::WithoutContext() {
    glfwMakeContextCurrent(nullptr);
}

GlTest::WithoutContext::~WithoutContext() {
    glfwMakeContextCurrent(window());
}

void GlTest::clear() {
    glClearColor(0, 0, 0, 0);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

std::vector<std::uint32_t> GlTest::readPixels() {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(SIZE) * SIZE);
    glFinish();
    glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::uint32_t GlTest::pixel(int x, int y) {
    return readPixels()[static_cast<std::size_t>(y) * SIZE + static_cast<std::size_t>(x)];
}

} // namespace vyrGL::test
