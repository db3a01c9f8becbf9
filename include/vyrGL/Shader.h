#pragma once

#include <vyr/VyrString.h>

#include <cstdint>

namespace vyrGL {

/// One GLSL shader object, compiled from a source file. A copy names the same object, and each copy deletes it, so
/// keep one owner.
class VYR_EXPORT Shader {
public:
    Shader() = default;
    Shader(const Shader&) = default;
    Shader& operator=(const Shader&) = default;
    ~Shader();

    /// The shader object's name; 0 before the first build.
    [[nodiscard]] std::uint32_t getImplementation() const { return m_name; }

    /// The file the source was read from.
    [[nodiscard]] const vyr::VyrString& getPath() const { return m_path; }

protected:
    /// The whole file at the path, with plain line ends and at least one zero byte at its end. The caller frees it with
    /// delete[]. Throws when the file cannot be read.
    [[nodiscard]] char* readSource() const;

    /// Creates and compiles the object from the file at the path, in place of the one it had. A source that does not
    /// compile is reported on the standard error stream with the compiler's log, and throws.
    void build_impl(std::uint32_t type);

    std::uint32_t m_name = 0;
    vyr::VyrString m_path;
};

/// The vertex stage of a kernel's program; the kernel owns it.
class VYR_EXPORT VertexShader : public Shader {
public:
    void build(const vyr::VyrString& path);
};

/// The fragment stage of a kernel's program; the kernel owns it.
class VYR_EXPORT FragmentShader : public Shader {
public:
    void build(const vyr::VyrString& path);
};

} // namespace vyrGL
