#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

struct GLFWwindow;

namespace vyrGL::test {

/// A hidden window of 64 by 64 pixels whose OpenGL context is current on the test's thread, thread 0. The window is
/// made once per process and vyrGL::init() runs once with it. A test fails, never skips, when there is no context.
class GlTest : public testing::Test {
public:
    static constexpr int SIZE = 64;

    /// The hidden window, made on first use; null when there is no display or no OpenGL.
    static GLFWwindow* window();

protected:
    void SetUp() override;
    void TearDown() override;

    /// Makes no context current on this thread, and the window's again when the scope ends.
    class WithoutContext {
    public:
        WithoutContext();
        ~WithoutContext();
        WithoutContext(const WithoutContext&) = delete;
        WithoutContext& operator=(const WithoutContext&) = delete;
    };

    /// Clears colour and depth to black and the far plane.
    static void clear();

    /// The frame's pixels as RGBA, row by row from the bottom.
    [[nodiscard]] static std::vector<std::uint32_t> readPixels();

    /// The RGBA colour of one pixel, counted from the bottom left.
    [[nodiscard]] static std::uint32_t pixel(int x, int y);
};

} // namespace vyrGL::test
