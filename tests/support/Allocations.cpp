/*
 * Counts how often the process asks the heap for memory, and reports how many bytes it holds. In a
 * sanitized build the sanitizer's hook feeds the counter; otherwise the C library's entry points
 * are defined here, count the call and pass it on to their `__libc_` counterparts.
 * countAllocations compares the counter before and after an action, while allocatedBytes asks the
 * allocator itself.
 */
#include "support/Allocations.h"

#include <atomic>
#include <cerrno>

#ifdef VYR_TEST_SANITIZED
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

// Initialized at compile time, since malloc may be called before any dynamic initializer runs.
constinit std::atomic<std::size_t> s_numAllocations = 0;

} // namespace

// A sanitizer has replaced malloc already, and offers a hook instead.
#ifdef VYR_TEST_SANITIZED

extern "C" [[gnu::visibility("default")]] void __sanitizer_malloc_hook(const volatile void*, std::size_t) {
    s_numAllocations.fetch_add(1, std::memory_order_relaxed);
}

#else

// Each way into the heap, since operator new may take any of them, and so may the library's own allocators.
extern "C" {

void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);

[[gnu::visibility("default")]] void* malloc(std::size_t size) noexcept {
    s_numAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

[[gnu::visibility("default")]] void* calloc(std::size_t count, std::size_t size) noexcept {
    s_numAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

[[gnu::visibility("default")]] void* realloc(void* block, std::size_t size) noexcept {
    s_numAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}

[[gnu::visibility("default")]] void* memalign(std::size_t alignment, std::size_t size) noexcept {
    s_numAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}

[[gnu::visibility("default")]] void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return memalign(alignment, size);
}

[[gnu::visibility("default")]] int posix_memalign(void** block, std::size_t alignment, std::size_t size) noexcept {
    // A power of two shares no bit with the number below it: 64 & 63 is 0, but 24 & 23 is 16 and
    // gives EINVAL, before anything is counted.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* allocated = memalign(alignment, size);
    if (!allocated && size != 0)
        return ENOMEM;
    *block = allocated;
    return 0;
}

} // extern "C"

#endif

namespace vyr::test {

// The counter is never reset, so calls may nest. What other threads allocate counts only if it
// happens before the action returns.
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
    // Blocks that malloc maps separately are missing from uordblks; hblkhd adds them.
    return info.uordblks + info.hblkhd;
#endif
}

} // namespace vyr::test
