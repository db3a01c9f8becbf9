/*
 * Turns a pending GL error into a message on stderr and the end of the process.
 */
#include "vyrGL/GlCheck.h"

#include <vyr/Fatal.h>

#include <GL/glu.h>

#include <cstdio>

namespace vyrGL::detail {

void checkGlError(const char* message, const char* file, int line) {
    // glGetError also clears the error it returns, so it is read once and kept.
    const GLenum code = glGetError();
    if (code == GL_NO_ERROR)
        return;
    // The lookup may yield null for an unknown code, which is printed as an empty text.
    const auto* text = reinterpret_cast<const char*>(gluErrorString(code));
    std::fprintf(stderr, "[%s:%u] vyrAbort: %s: Open GL error: %d:%s (%s:%d)\n", __FILE__, unsigned{__LINE__}, message,
                 static_cast<int>(code), text ? text : "", file, line);
    vyr::abort();
}

} // namespace vyrGL::detail
