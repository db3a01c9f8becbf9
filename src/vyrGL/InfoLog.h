#pragma once

#include <GL/glew.h>

#include <string>

namespace vyrGL::detail {

/// What the compiler or the linker says of a shader or a program: glGetShaderiv with glGetShaderInfoLog, or
/// glGetProgramiv with glGetProgramInfoLog.
inline std::string infoLog(GLuint object, PFNGLGETSHADERIVPROC getParameter, PFNGLGETSHADERINFOLOGPROC getLog) {
    GLint length = 0;
    getParameter(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        return {};
    std::string log(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    getLog(object, length, &written, log.data());
    log.resize(static_cast<std::size_t>(written));
    return log;
}

} // namespace vyrGL::detail
