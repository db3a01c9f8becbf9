#pragma once

#include <GL/glew.h>

namespace vyrGL::detail {

/// Ends the process with a report of the pending GL error, if there is one. `message` says what was being drawn.
void checkGlError(const char* message, const char* file, int line);

} // namespace vyrGL::detail

/// Closes a block of GL calls: a pending GL error ends the process. Takes an optional message.
#define VYR_GL_CHECK(...) ::vyrGL::detail::checkGlError(("" __VA_ARGS__), __FILE__, __LINE__)
