#include <vyr/Fatal.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// Nothing here allocates or takes a lock of the library's: either may be what has just failed.
namespace vyr {

namespace {

constinit std::atomic<void (*)()> s_writeLogs = nullptr;

void printMessage(const char* format, std::va_list arguments) {
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
}

} // namespace

void abort() {
    std::fflush(stderr);
    // Taken out first, so that a report made while the logs are written ends the process instead of starting over.
    if (const auto writeLogs = s_writeLogs.exchange(nullptr, std::memory_order_acquire))
        writeLogs();
    std::abort();
}

namespace detail {

void setAbortLogWriter(void (*writeLogs)()) {
    s_writeLogs.store(writeLogs, std::memory_order_release);
}

void reportAbort(const char* file, unsigned line) {
    std::fprintf(stderr, "[%s:%u] vyrAbort\n", file, line);
    vyr::abort();
}

void reportAbort(const char* file, unsigned line, const char* format, ...) {
    std::fprintf(stderr, "[%s:%u] vyrAbort: ", file, line);
    std::va_list arguments;
    va_start(arguments, format);
    printMessage(format, arguments);
    va_end(arguments);
    vyr::abort();
}

void reportFailedAssertion(const char* file, unsigned line, const char* condition) {
    std::fprintf(stderr, "[%s:%u] vyrAssert failed: `%s'\n", file, line, condition);
    vyr::abort();
}

void reportFailedAssertion(const char* file, unsigned line, const char* condition, const char* format, ...) {
    std::fprintf(stderr, "[%s:%u] vyrAssert failed: `%s', ", file, line, condition);
    std::va_list arguments;
    va_start(arguments, format);
    printMessage(format, arguments);
    va_end(arguments);
    vyr::abort();
}

} // namespace detail
} // namespace vyr
