/*
 * Takes the distance from the current frame to the low end of the thread's stack, whose bounds are
 * looked up once per thread, and holds back a reserve.
 */
#include "platform/Stack.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <pthread.h>

namespace vyr::platform {

namespace {

constexpr std::size_t MAX_RESERVE = std::size_t{256} * 1024;

/// The stack grows down towards `bottom`. Empty when the system does not say.
struct Stack {
    std::uintptr_t bottom = 0;
    std::size_t size = 0;
};

Stack findStack() {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return {};
    void* bottom = nullptr;
    std::size_t size = 0;
    pthread_attr_getstack(&attributes, &bottom, &size);
    pthread_attr_destroy(&attributes);
    return {reinterpret_cast<std::uintptr_t>(bottom), size};
}

} // namespace

std::size_t spareStackBytes() {
    static thread_local const Stack s_stack = findStack();
    const std::size_t unused = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) - s_stack.bottom;
    // The subtraction is unsigned, so a frame below `bottom` wraps to a huge number: one test
    // catches both sides, and the empty Stack too.
    if (unused > s_stack.size)
        return std::numeric_limits<std::size_t>::max();
    // An 8 MiB stack holds back 256 KiB, a 512 KiB one 128 KiB.
    const std::size_t reserve = std::min(s_stack.size / 4, MAX_RESERVE);
    return unused > reserve ? unused - reserve : 0;
}

} // namespace vyr::platform
