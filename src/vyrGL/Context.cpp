/*
 * Answers whether the calling code has a current GL context, and sets up GLEW and the blend
 * function once per process. init needs a current context.
 */
#include <vyrGL/Context.h>

#include <vyr/Notify.h>
#include <vyr/VyrString.h>

#include "platform/GlContext.h"
#include "vyrGL/GlCheck.h"

#include <atomic>

namespace vyrGL {

void* getCurrentContext() {
    return vyr::platform::currentGlContext();
}

bool hasContext() {
    return getCurrentContext() != nullptr;
}

void init() {
    static std::atomic<bool> s_initialized = false;
    // exchange sets the flag and returns its old value in one step, so of several concurrent
    // callers only one goes on.
    if (s_initialized.exchange(true)) {
        vyr::Notify::instance()->warning("vyrGL::init() called multiple times, ignoring...\n");
        return;
    }
    // An error left by earlier GL calls is reported here and not mistaken for one of the
    // initialization.
    VYR_GL_CHECK();
    if (const GLenum code = glewInit(); code != GLEW_OK) {
        vyr::Notify::instance()->error(vyr::VyrString::format("Failed to initialize GLEW: \"%s\" (%d)\n",
                                                              reinterpret_cast<const char*>(glewGetErrorString(code)),
                                                              static_cast<int>(code)));
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    VYR_GL_CHECK();
}

} // namespace vyrGL
