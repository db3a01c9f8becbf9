#pragma once

#include <vyr/object/Model.h>

namespace vyr {

/// createBuiltinModel() without its message, for the models that are needed while the library loads. Logging then
/// would have the Logger read the environment before the program has had a chance to set it.
Model* createBuiltinModelQuietly(const char* path, Model* parent);

} // namespace vyr
