#include "platform/GlContext.h"

#include <GL/glx.h>

namespace vyr::platform {

void* currentGlContext() {
    return glXGetCurrentContext();
}

} // namespace vyr::platform
