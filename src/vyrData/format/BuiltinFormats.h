#pragma once

#include <vyrData/format/Format.h>

#include <memory>

// What the families of built-in formats are put together with.
namespace vyrData::builtin {

// One for each family. Each runs once, while the library loads.
void addScalarFormats();
void addVectorFormats();
void addGeometryFormats();
void addMatrixFormats();

using TextFormat = Format<vyr::VyrString>;

/// Holds on to the format until the process has ended.
void keep(std::unique_ptr<const AbstractFormat> format);

template <typename T>
const Format<T>* addFormat(const vyr::VyrString& type, const char* name, TransformerFunction swap, bool isDefault) {
    const auto* format = new Format<T>(type, name, swap, isDefault);
    keep(std::unique_ptr<const AbstractFormat>(format));
    return format;
}

const TextFormat* addTextFormat(const vyr::VyrString& type, const char* name = "ascii");

/// A format that has been added before.
template <typename T>
const Format<T>* findFormat(const char* type) {
    return static_cast<const Format<T>*>(getType(type)->getFormat<T>());
}

/// Adds the formats that most types have: "32bit", "64bit", which is the default one, and "ascii".
template <typename Narrow, typename Wide>
struct Widths {
    explicit Widths(const vyr::VyrString& type, TransformerFunction narrowSwap = nullptr,
                    TransformerFunction wideSwap = nullptr)
        : narrow(addFormat<Narrow>(type, "32bit", narrowSwap, false)),
          wide(addFormat<Wide>(type, "64bit", wideSwap, true)), ascii(addTextFormat(type)) {}

    const Format<Narrow>* narrow;
    const Format<Wide>* wide;
    const TextFormat* ascii;
};

template <typename Target, typename Source, typename Convert>
void convertEach(void* target, const void* source, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        Convert()(static_cast<Target*>(target)[i], static_cast<const Source*>(source)[i]);
}

/// Registers a transformer that calls `convert(target, source)`, a lambda without captures, for each element.
template <typename Target, typename Source, typename Convert>
void addTransformer(const Format<Target>* target, const Format<Source>* source, Convert /*convert*/) {
    registerTransformer(&convertEach<Target, Source, Convert>, target, source);
}

template <typename First, typename Second, typename Convert>
void addBothWays(const Format<First>* first, const Format<Second>* second, Convert convert) {
    addTransformer(first, second, convert);
    addTransformer(second, first, convert);
}

/// Between the text and either width.
template <typename Narrow, typename Wide, typename Print, typename Read>
void addTextForm(const Widths<Narrow, Wide>& formats, Print print, Read read) {
    addTransformer(formats.ascii, formats.narrow, print);
    addTransformer(formats.ascii, formats.wide, print);
    addTransformer(formats.narrow, formats.ascii, read);
    addTransformer(formats.wide, formats.ascii, read);
}

/// Into the target from the 32-bit and 64-bit formats of "Int" and "UInt".
template <typename Target, typename Convert>
void addFromIntegers(const Format<Target>* target, Convert convert) {
    addTransformer(target, findFormat<std::int32_t>("Int"), convert);
    addTransformer(target, findFormat<std::int64_t>("Int"), convert);
    addTransformer(target, findFormat<std::uint32_t>("UInt"), convert);
    addTransformer(target, findFormat<std::uint64_t>("UInt"), convert);
}

/// Converts as the language does. It overwrites the whole target, padding included.
inline constexpr auto CAST = []<typename Target>(Target& target, const auto& source) {
    target = static_cast<Target>(source);
};

} // namespace vyrData::builtin
