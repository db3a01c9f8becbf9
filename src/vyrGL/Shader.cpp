/*
 * Compiles a shader from a source file. A build call stores the path and passes its stage to
 * build_impl, which reads the text through readSource, replaces the GL object in m_name and throws
 * if the compile fails. A 0 in m_name stands for no object. Building needs a current GL context.
 */
#include <vyrGL/Shader.h>

#include <vyrGL/Context.h>
#include <vyrIO/FileSystem.h>

#include "platform/Files.h"
#include "vyrGL/GlCheck.h"
#include "vyrGL/InfoLog.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

namespace vyrGL {

// Without a context the object went with it.
Shader::~Shader() {
    if (m_name != 0 && hasContext())
        glDeleteShader(m_name);
}

// Read as bytes, with the line ends of other systems made plain, so that a source written elsewhere compiles the same.
char* Shader::readSource() const {
    const std::string path = vyrIO::FileSystem::convertToNativeFilePath(m_path);
    const std::optional<vyr::platform::FileStatus> status = vyr::platform::fileStatus(path);
    if (!status || status->isFolder)
        throw std::runtime_error("stat failed for file path '" + path + "'");

    std::unique_ptr<char[]> source;
    try {
        source = std::make_unique<char[]>(status->size + 1);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("Could not allocate " + std::to_string(status->size) +
                                 " bytes for storing the content of the file '" + path + "'");
    }

    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("Could not open file '" + path + "'");
    char* end = source.get();
    // The size was taken before the file was opened, so this bound keeps the copy and its
    // terminator inside the buffer even if the file has grown since.
    const char* const last = source.get() + status->size;
    for (std::istreambuf_iterator<char> next(file), done; next != done && end != last; ++next) {
        // The line feed overwrites a carriage return stored just before it: "a\r\nb" ends up as
        // "a\nb". A lone carriage return stays.
        if (*next == '\n' && end != source.get() && end[-1] == '\r')
            --end;
        *end++ = *next;
    }
    *end = '\0';
    return source.release();
}

void Shader::build_impl(std::uint32_t type) {
    // Reading comes first, so an unreadable file throws while the earlier shader object still
    // exists.
    const std::unique_ptr<const char[]> source(readSource());
    if (m_name != 0)
        glDeleteShader(m_name);
    m_name = glCreateShader(type);
    const char* text = source.get();
    // The null length array makes GL read up to the terminator that readSource wrote.
    glShaderSource(m_name, 1, &text, nullptr);
    glCompileShader(m_name);

    GLint compiled = GL_FALSE;
    glGetShaderiv(m_name, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        // The log belongs to the shader object, so it is fetched before the delete.
        const std::string log = detail::infoLog(m_name, glGetShaderiv, glGetShaderInfoLog);
        std::cerr << __FILE__ << ':' << __LINE__ << ": Failed to compile shader " << m_path << ":\n"
                  << log << std::endl;
        glDeleteShader(m_name);
        m_name = 0;
        VYR_GL_CHECK();
        throw std::runtime_error("Failed to compile shader " + m_path + ":\n" + log);
    }
    VYR_GL_CHECK();
}

void VertexShader::build(const vyr::VyrString& path) {
    m_path = path;
    build_impl(GL_VERTEX_SHADER);
}

void FragmentShader::build(const vyr::VyrString& path) {
    m_path = path;
    build_impl(GL_FRAGMENT_SHADER);
}

} // namespace vyrGL
