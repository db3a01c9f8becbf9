#pragma once

#include <vyr/object/Object.h>
#include <vyrGL/Kernel.h>

#include "../GlContext.h"
#include "support/TempFolder.h"

#include <list>
#include <string>

namespace vyrGL::test {

/// Shaders that compile and link, with the attributes "position" (vec3), "color" (vec4), "size" (float) and "offset"
/// (vec2), and the uniform "scale" (float).
extern const char* const VERTEX_SHADER;
extern const char* const FRAGMENT_SHADER;

/// For tests that load kernel files: the library is initialized, and the folder "plugins" in a temporary one is
/// searched first.
class KernelFileTest : public GlTest {
protected:
    KernelFileTest();
    ~KernelFileTest() override;

    /// Writes "plugins/" + name, and returns the file's absolute path.
    std::string write(const std::string& name, const std::string& text) const;

    /// Writes the shaders at "plugins/" + stem + ".vert" and ".frag", and returns the absolute stem.
    std::string writeShaders(const std::string& stem, const char* vertex = VERTEX_SHADER,
                             const char* fragment = FRAGMENT_SHADER) const;

    /// Writes a kernel file with this one element, and with shaders that work beside it, and loads it.
    vyr::ref_ptr<Kernel> loadKernel(const std::string& element);

    /// Loads the first "Kernel" of the file.
    static vyr::ref_ptr<Kernel> load(const std::string& file);

    vyr::test::TempFolder m_folder;

private:
    std::list<vyr::VyrString> m_previousSearchList;
};

} // namespace vyrGL::test
