#pragma once

#include <vyr/VyrString.h>

namespace vyr {

/// The text of a "bind" attribute, which may be null, if it is a literal or has arguments. Any other text is a path,
/// with or without its "@", and gives an empty expression.
[[nodiscard]] VyrString expressionInBindText(const char* text);

} // namespace vyr
