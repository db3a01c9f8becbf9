/*
 * Builds formatted strings with the C library and hands the other text operations to pystring or
 * std::string_view, wrapping their results as VyrString.
 */
#include <vyr/VyrString.h>

#include <vyr/PyString.h>

#include "platform/Locale.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

namespace vyr {

// Formats twice: the first pass only measures, the second writes into a string of that size. An
// empty result and a formatting error both give an empty string.
VyrString VyrString::format(const char* format, ...) {
    const platform::CLocaleScope locale;
    std::va_list arguments;

    va_start(arguments, format);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    if (length <= 0)
        return {};

    VyrString text(static_cast<size_type>(length), '\0');
    // The first pass has used up the arguments, so they are started anew.
    va_start(arguments, format);
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);
    // Cuts the text at an embedded null: "a%cb" with a zero character measures 3 but ends up as
    // "a".
    text.resize(traits_type::length(text.c_str()));
    return text;
}

VyrString VyrString::substr(size_type position, size_type count) const {
    // A count that runs past the end is clipped, but a position beyond the end throws
    // std::out_of_range.
    return VyrString(std::string_view(c_str()).substr(position, count));
}

VyrString VyrString::lower() const {
    return pystring::lower(*this);
}

VyrString VyrString::strip(const VyrString& characters) const {
    return empty() ? VyrString() : pystring::strip(*this, characters);
}

VyrString VyrString::replace(const VyrString& oldText, const VyrString& newText, int count) const {
    return pystring::replace(*this, oldText, newText, count);
}

} // namespace vyr
