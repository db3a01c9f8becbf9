#pragma once

namespace vyr::platform {

/// The OpenGL context that is current on the calling thread, or null.
[[nodiscard]] void* currentGlContext();

} // namespace vyr::platform
