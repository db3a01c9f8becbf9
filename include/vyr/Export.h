#pragma once

/// Marks what libvyrCore.so offers to its users. Everything else in it is hidden.
#define VYR_EXPORT __attribute__((visibility("default")))

/// Has the compiler check a printf-style format against its arguments. Positions count from 1.
#define VYR_PRINTF(formatPosition, firstArgumentPosition)                                                              \
    __attribute__((format(printf, formatPosition, firstArgumentPosition)))
