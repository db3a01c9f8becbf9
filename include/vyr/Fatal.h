#pragma once

#include <vyr/Export.h>

/// Reports a broken invariant on the standard error stream and ends the process. Takes an optional printf-style
/// message.
#define VYR_ABORT(...) ::vyr::detail::reportAbort(__FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)

/// Ends the process unless the condition holds, in every kind of build. Takes an optional printf-style message.
#define VYR_ASSERT(condition, ...)                                                                                     \
    (__builtin_expect(static_cast<bool>(condition), true)                                                              \
         ? void()                                                                                                      \
         : ::vyr::detail::reportFailedAssertion(__FILE__, __LINE__, #condition __VA_OPT__(, ) __VA_ARGS__))

namespace vyr {

/// Ends the process abnormally, after giving the threads' buffered logs their chance to be written.
[[noreturn]] VYR_EXPORT void abort();

namespace detail {

/// Names the function that writes the buffered logs for abort(), which lies below their owner. It runs at most once.
VYR_EXPORT void setAbortLogWriter(void (*writeLogs)());

[[noreturn]] VYR_EXPORT void reportAbort(const char* file, unsigned line);
[[noreturn]] VYR_EXPORT void reportAbort(const char* file, unsigned line, const char* format, ...) VYR_PRINTF(3, 4);
[[noreturn]] VYR_EXPORT void reportFailedAssertion(const char* file, unsigned line, const char* condition);
[[noreturn]] VYR_EXPORT void reportFailedAssertion(const char* file, unsigned line, const char* condition,
                                                   const char* format, ...) VYR_PRINTF(4, 5);

} // namespace detail
} // namespace vyr
