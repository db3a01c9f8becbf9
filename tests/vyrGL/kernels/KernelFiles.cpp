/*
 * Sets up what kernel loading needs: the library, a temporary "plugins" folder at the head of the
 * search list, and shader and kernel files written into it. A load goes through the files on disk,
 * so the shaders are written before the kernel that needs them.
 */
#include "KernelFiles.h"

#include <vyr/Init.h>
#include <vyrIO/Environment.h>

namespace vyrGL::test {

namespace {

std::list<vyr::VyrString>& searchList() {
    return vyrIO::Environment::instance()->getFilePath(vyrIO::Environment::PLUGIN).getFilePathList();
}

} // namespace

// Every attribute and the uniform feed an output, so the linker keeps them active and a test can
// ask for their locations.
const char* const VERTEX_SHADER = R"glsl(#version 120
attribute vec3 position;
attribute vec4 color;
attribute float size;
attribute vec2 offset;
uniform float scale;
varying vec4 tint;
void main() {
    tint = color;
    gl_PointSize = size;
    gl_Position = vec4(position * scale + vec3(offset, 0.0), 1.0);
}
)glsl";

const char* const FRAGMENT_SHADER = R"glsl(#version 120
varying vec4 tint;
void main() {
    gl_FragColor = tint;
}
)glsl";

// The comma runs init() before the list is read, and the copy is taken before the body adds the
// folder.
KernelFileTest::KernelFileTest() : m_previousSearchList((vyrCore::init(), searchList())) {
    searchList().push_front(m_folder.path() + "/plugins");
}

KernelFileTest::~KernelFileTest() {
    searchList() = m_previousSearchList;
}

std::string KernelFileTest::write(const std::string& name, const std::string& text) const {
    return m_folder.write("plugins/" + name, text);
}

std::string KernelFileTest::writeShaders(const std::string& stem, const char* vertex, const char* fragment) const {
    write(stem + ".vert", vertex);
    write(stem + ".frag", fragment);
    return m_folder.path() + "/plugins/" + stem;
}

vyr::ref_ptr<Kernel> KernelFileTest::loadKernel(const std::string& element) {
    static int s_count = 0;
    const std::string stem = "kernels/Kernel" + std::to_string(++s_count);
    writeShaders(stem);
    return load(write(stem + ".vyrKernel", element));
}

vyr::ref_ptr<Kernel> KernelFileTest::load(const std::string& file) {
    // Null when the object found is no GL kernel.
    vyr::ref_ptr<vyr::Object> object = vyr::Object::load(file, nullptr, "Kernel", 0);
    return dynamic_cast<Kernel*>(object.get());
}

} // namespace vyrGL::test
