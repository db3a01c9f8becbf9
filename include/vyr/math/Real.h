#pragma once

namespace vyr {

/// The number that simulations compute in. Archives record its size.
using Real = double;

static_assert(sizeof(Real) == 8);

} // namespace vyr
