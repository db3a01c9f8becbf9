#pragma once

#include <vyr/Export.h>

#include <cstddef>

namespace vyrData {

class AbstractFormat;

/// Converts `count` elements of one format into as many of another. The target's elements exist already.
using TransformerFunction = void (*)(void* target, const void* source, std::size_t count);

/// A second transformer between two formats ends the process; that of a format to itself may be replaced.
///
/// The table is not locked: register while a library loads, and while no other thread converts.
VYR_EXPORT void registerTransformer(TransformerFunction function, const AbstractFormat* target,
                                    const AbstractFormat* source);

/// Null when there is none. From a format to itself it copies.
[[nodiscard]] VYR_EXPORT TransformerFunction getTransformer(const AbstractFormat* target, const AbstractFormat* source);

/// Does nothing when there is no transformer.
VYR_EXPORT void transform(void* target, const AbstractFormat* targetFormat, const void* source,
                          const AbstractFormat* sourceFormat, std::size_t count);

/// A static object of this class registers one transformer.
struct TransformerRegistrator {
    TransformerRegistrator(TransformerFunction function, const AbstractFormat* target, const AbstractFormat* source) {
        registerTransformer(function, target, source);
    }
};

} // namespace vyrData
