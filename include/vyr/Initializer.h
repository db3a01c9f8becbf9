#pragma once

#include <vyr/Callback.h>
#include <vyr/Export.h>

#include <cstdint>
#include <vector>

namespace vyr {

/// One piece of start-up work, waiting for vyrCore::init().
struct Initializer {
    Callback callback;
    std::int32_t priority;
    const char* name; ///< For the log: a text that lives for ever, or null.
};

/// A static object of this class queues work for vyrCore::init().
///
/// Higher priorities run first, equal ones in the order they were queued. What is queued while init() runs comes last;
/// what is queued afterwards never runs.
///
///     const InitializerRegistrator s_initializer(&Timer::initClockSpeed, 2000, __FILE__);
class VYR_EXPORT InitializerRegistrator {
public:
    /// Only the low 32 bits of the priority count.
    explicit InitializerRegistrator(Callback callback, std::int64_t priority = 0, const char* name = nullptr);
};

/// The queue. Null until something is queued, and again once it has run.
extern VYR_EXPORT std::vector<Initializer>* s_vyr_initializers;
extern VYR_EXPORT bool s_vyr_initialized;
extern VYR_EXPORT bool s_vyr_shutdown;

/// Makes the calling thread treat denormal operands and results as zero, which spares it their slow arithmetic.
VYR_EXPORT void setDenormalsToZero();

} // namespace vyr
