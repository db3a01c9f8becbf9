#pragma once

#include <vyrData/format/Element.h>

#include <gmock/gmock.h>

#include <array>
#include <set>
#include <stdexcept>

namespace vyrData::test {

using vyr::VyrString;

inline const AbstractFormat* requireFormat(const VyrString& name) {
    if (const AbstractFormat* format = getFormat(name))
        return format;
    throw std::logic_error("there is no format " + name);
}

inline std::set<const AbstractFormat*> allFormats() {
    std::set<const AbstractFormat*> formats;
    for (std::uint64_t id = 0; getType(id); ++id) {
        for (const auto& [name, format] : getType(id)->getFormats())
            formats.insert(format);
    }
    return formats;
}

/// What `target` holds after one element has been converted into it. Any types of the right size will do.
template <typename Target, typename Source>
Target convert(const VyrString& targetName, const VyrString& sourceName, const Source& source, Target target = {}) {
    const AbstractFormat* targetFormat = requireFormat(targetName);
    const AbstractFormat* sourceFormat = requireFormat(sourceName);
    if (targetFormat->getSize() != sizeof(Target) || sourceFormat->getSize() != sizeof(Source) ||
        !getTransformer(targetFormat, sourceFormat))
        throw std::logic_error("these elements do not convert from " + sourceName + " to " + targetName);
    transform(&target, targetFormat, &source, sourceFormat, 1);
    return target;
}

inline VyrString asciiOf(const VyrString& formatName) {
    return requireFormat(formatName)->getType()->getName().str() + ":ascii";
}

template <typename T>
T read(const VyrString& formatName, const VyrString& text, T target = {}) {
    return convert(formatName, asciiOf(formatName), text, target);
}

template <typename T>
VyrString print(const VyrString& formatName, const T& element) {
    return convert(asciiOf(formatName), formatName, element, VyrString("to be replaced"));
}

/// The numbers of an element as they lie in memory, padding included.
template <std::size_t N>
using Doubles = std::array<double, N>;
template <std::size_t N>
using Floats = std::array<float, N>;

template <typename Numbers>
Numbers filledWith(typename Numbers::value_type number) {
    Numbers numbers;
    numbers.fill(number);
    return numbers;
}

/// Matches a function that throws an error with this in its text.
inline auto throwsWith(const std::string& text) {
    return testing::ThrowsMessage<std::runtime_error>(testing::HasSubstr(text));
}

} // namespace vyrData::test
