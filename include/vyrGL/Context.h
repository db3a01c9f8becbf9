#pragma once

#include <vyr/Export.h>

/// The OpenGL back end draws buffer contents on the context that the client made current on its main thread.
namespace vyrGL {

/// The calling thread's current OpenGL context, or null.
[[nodiscard]] VYR_EXPORT void* getCurrentContext();

[[nodiscard]] VYR_EXPORT bool hasContext();

/// Loads the GL entry points and sets the blend function. Call it once, after making the context current and before
/// loading anything that draws; later calls only warn.
VYR_EXPORT void init();

} // namespace vyrGL
