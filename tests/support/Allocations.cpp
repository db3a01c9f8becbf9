#include "support/Allocations.h"

#include <atomic>

#ifdef VYR_TEST_SANITIZED
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

constinit std::atomic<std::size_t> s_numAllocations = 0;

} // namespace

// A sanitizer has replaced malloc already, and offers a hook instead.
#ifdef VYR_TEST_SANITIZED

extern "C" [[gnu::visibility("default")]] void __sanitizer_malloc_hook(const volatile void*, std::size_t) {
    s_numAllocations.fetch_add(1, std::memory_order_relaxed);
}

#else

extern "C" void* __libc_malloc(std::size_t size);

extern "C" [[gnu::visibility("default")]] void* malloc(std::size_t size) noexcept {
    s_numAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

#endif

namespace vyr::test {

std::size_t countAllocations(const std::function<void()>& action) {
    const std::size_t before = s_numAllocations.load(std::memory_order_relaxed);
    action();
    return s_numAllocations.load(std::memory_order_relaxed) - before;
}

std::size_t allocatedBytes() {
#ifdef VYR_TEST_SANITIZED
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

} // namespace vyr::test
