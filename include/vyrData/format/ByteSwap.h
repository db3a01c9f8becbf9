#pragma once

#include <vyr/Export.h>

#include <cstddef>

// Each reverses the bytes within the words of `count` elements, and leaves the words in their order. Swap4x32Function
// is for elements of four 32-bit words. Target and source may be the same, and need no alignment.
namespace vyrData {

VYR_EXPORT void Swap8Function(void* target, const void* source, std::size_t count);
VYR_EXPORT void Swap16Function(void* target, const void* source, std::size_t count);
VYR_EXPORT void Swap32Function(void* target, const void* source, std::size_t count);
VYR_EXPORT void Swap64Function(void* target, const void* source, std::size_t count);
VYR_EXPORT void Swap2x32Function(void* target, const void* source, std::size_t count);
VYR_EXPORT void Swap3x32Function(void* target, const void* source, std::size_t count);
VYR_EXPORT void Swap4x32Function(void* target, const void* source, std::size_t count);
VYR_EXPORT void Swap6x32Function(void* target, const void* source, std::size_t count);
VYR_EXPORT void Swap8x32Function(void* target, const void* source, std::size_t count);
VYR_EXPORT void Swap2x64Function(void* target, const void* source, std::size_t count);
VYR_EXPORT void Swap3x64Function(void* target, const void* source, std::size_t count);
VYR_EXPORT void Swap4x64Function(void* target, const void* source, std::size_t count);
VYR_EXPORT void Swap6x64Function(void* target, const void* source, std::size_t count);
VYR_EXPORT void Swap8x64Function(void* target, const void* source, std::size_t count);

} // namespace vyrData
