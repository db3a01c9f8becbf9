#pragma once

#include <vyr/Export.h>

namespace vyrCore {

/// Starts the library. Call it before anything else, and before a second thread uses the library.
///
/// The first call runs the queued initializers, and an exception from one of them leaves the rest undone for good.
/// Every call restarts vyr::getStartTick(). The calling thread computes with denormals flushed to zero afterwards.
VYR_EXPORT void init();

/// Marks the library as shut down, after which init() only warns. Its objects are destroyed when the process exits.
VYR_EXPORT void shutdown();

} // namespace vyrCore
