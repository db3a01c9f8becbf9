#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GLFWwindow;

/// The demo's window, whose OpenGL context is current on the thread that opened it from then on, and is made ready
/// for the library with vyrGL::init().
class Window {
public:
    /// Opens no window when there is no display, or no OpenGL: isOpen() then says so.
    Window(int width, int height, const char* title);
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window();

    [[nodiscard]] bool isOpen() const { return m_window != nullptr; }

    /// Whether the user has asked to close it.
    [[nodiscard]] bool isClosing() const;

    /// The drawable size, in pixels.
    [[nodiscard]] int width() const;
    [[nodiscard]] int height() const;

    /// Clears the frame to the background.
    void clear() const;

    /// Shows the frame that has been drawn, and handles the window's events.
    void show() const;

    /// Writes the frame that has been drawn, before show(), to a PNG file. False when it could not.
    [[nodiscard]] bool save(const std::string& file) const;

private:
    GLFWwindow* m_window = nullptr;
};
