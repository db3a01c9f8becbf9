#pragma once

#include <GL/glew.h>

namespace vyrGL::detail {

/// Binds a buffer object to GL_ARRAY_BUFFER for as long as it lives, and then the one that was bound before, so that
/// a transfer leaves the client's binding as it found it.
class ArrayBufferBinding {
public:
    explicit ArrayBufferBinding(GLuint name) {
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &m_previous);
        glBindBuffer(GL_ARRAY_BUFFER, name);
    }
    ~ArrayBufferBinding() { glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(m_previous)); }
    ArrayBufferBinding(const ArrayBufferBinding&) = delete;
    ArrayBufferBinding& operator=(const ArrayBufferBinding&) = delete;

private:
    GLint m_previous = 0;
};

} // namespace vyrGL::detail
