/*
 * Opens a window of fixed size with an OpenGL context, and writes its picture to a PNG file on
 * request. A frame runs from clear() through the caller's drawing to show(). save() reads the back
 * buffer, which is undefined after a swap, so it belongs between the drawing and show().
 * isClosing() and the destructor allow for a window that could not be made; the other methods need
 * one.
 */
#include "Window.h"

#include <vyrGL/Context.h>

#include <GLFW/glfw3.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>

namespace {

/// A deep blue night, so that the particles' colours stand out.
constexpr float BACKGROUND[] = {0.015f, 0.02f, 0.045f, 1.0f};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

/// Rows of RGB pixels, from the top down, as a PNG file wants them.
bool writePng(const std::string& file, int width, int height, const std::vector<std::uint8_t>& pixels) {
    // Opened before setjmp, so the return that follows a jump still closes the file.
    const std::unique_ptr<std::FILE, FileCloser> stream(std::fopen(file.c_str(), "wb"));
    if (!stream)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // info is null when either of the two could not be made, and the destroy call accepts a null
    // png.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports its failures by jumping back here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, stream.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    for (int row = 0; row < height; ++row)
        png_write_row(png, pixels.data() + static_cast<std::size_t>(row) * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

Window::Window(int width, int height, const char* title) {
    if (!glfwInit())
        return;
    // Hints only affect windows created after them.
    glfwWindowHint(GLFW_SAMPLES, 4);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    m_window = glfwCreateWindow(width, height, title, nullptr, nullptr);
    if (!m_window) {
        glfwTerminate();
        return;
    }
    // The context has to be current before vyrGL::init() and any GL call.
    glfwMakeContextCurrent(m_window);
    // Swaps do not wait for the display, so its refresh rate does not limit the frames.
    glfwSwapInterval(0);
    vyrGL::init();
    glEnable(GL_MULTISAMPLE);
}

Window::~Window() {
    if (!m_window)
        return;
    glfwDestroyWindow(m_window);
    // Reached only when the constructor succeeded; its failure path has already terminated GLFW.
    glfwTerminate();
}

bool Window::isClosing() const {
    return m_window && glfwWindowShouldClose(m_window);
}

int Window::width() const {
    int width = 0;
    // Counts pixels, as glViewport and glReadPixels do. On a dense display this can be more than
    // the width asked for.
    glfwGetFramebufferSize(m_window, &width, nullptr);
    return width;
}

int Window::height() const {
    int height = 0;
    glfwGetFramebufferSize(m_window, nullptr, &height);
    return height;
}

void Window::clear() const {
    glViewport(0, 0, width(), height());
    glClearColor(BACKGROUND[0], BACKGROUND[1], BACKGROUND[2], BACKGROUND[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Window::show() const {
    glfwSwapBuffers(m_window);
    // Handles the events that set the flag isClosing() reads.
    glfwPollEvents();
}

bool Window::save(const std::string& file) const {
    const int w = width();
    const int h = height();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    // By default GL pads each row to a multiple of 4 bytes: a row of 5 pixels would take 16 bytes
    // instead of 15, and run past the end of pixels.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // GL counts rows from the bottom.
    std::vector<std::uint8_t> flipped(pixels.size());
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 3;
    // With h = 3, row 0 of the file is row 2 of GL.
    for (int row = 0; row < h; ++row)
        std::copy_n(pixels.data() + static_cast<std::size_t>(h - 1 - row) * rowBytes, rowBytes,
                    flipped.data() + static_cast<std::size_t>(row) * rowBytes);
    return writePng(file, w, h, flipped);
}
