/*
 * Keeps the queue of start-up callbacks, and puts into it one that makes the processor treat
 * denormal floats as zero.
 */
#include <vyr/Initializer.h>

#include <utility>

#include <pmmintrin.h>

namespace vyr {

namespace {

const InitializerRegistrator s_denormalsInitializer(&setDenormalsToZero);

} // namespace

// Null before any constructor runs, so a registrator in any source file may come first and create
// the queue.
constinit std::vector<Initializer>* s_vyr_initializers = nullptr;
constinit bool s_vyr_initialized = false;
constinit bool s_vyr_shutdown = false;

InitializerRegistrator::InitializerRegistrator(Callback callback, std::int64_t priority, const char* name) {
    if (!s_vyr_initializers)
        s_vyr_initializers = new std::vector<Initializer>;
    s_vyr_initializers->push_back({std::move(callback), static_cast<std::int32_t>(priority), name});
}

void setDenormalsToZero() {
    // Changes the calling thread alone; the OR keeps the rounding and exception bits.
    _mm_setcsr(_mm_getcsr() | _MM_FLUSH_ZERO_ON | _MM_DENORMALS_ZERO_ON);
}

} // namespace vyr
