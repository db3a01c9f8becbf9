#pragma once

#include <vyr/VyrString.h>

#include "platform/Locale.h"

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

// The text forms of numbers, and of the elements that are made of several.
namespace vyrData::builtin {

/// Reads the numbers of a text one after the other, in the C locale. It never goes past the first zero byte.
class NumberReader {
public:
    explicit NumberReader(std::string text) : m_text(std::move(text)) {}

    /// Gives 0, and stays where it is, when no number stands here.
    ///
    /// An integer stops at the limits of 32 or 64 bits, and a narrower one is the low bits of that. A negative number
    /// wraps around in an unsigned one.
    template <typename T>
    T read() {
        if constexpr (std::floating_point<T>)
            return static_cast<T>(readReal());
        else if constexpr (std::same_as<T, std::uint64_t>)
            return readUnsigned();
        else if constexpr (std::same_as<T, std::int64_t>)
            return readSigned(INT64_MIN, INT64_MAX);
        else
            return static_cast<T>(readSigned(INT32_MIN, std::same_as<T, std::uint32_t> ? UINT32_MAX : INT32_MAX));
    }

    void skip(std::size_t numCharacters);
    [[nodiscard]] bool isAtEnd() const { return *m_position == '\0'; }

private:
    double readReal();
    std::int64_t readSigned(std::int64_t lowest, std::int64_t highest);
    std::uint64_t readUnsigned();

    const vyr::platform::CLocaleScope m_locale;
    std::string m_text;
    char* m_position = m_text.data();
};

/// Walks along the pattern of a text form, such as "#, # -> #, #", in which each "#" stands for a number.
class Pattern {
public:
    explicit Pattern(std::string_view pattern) : m_rest(pattern) {}

    /// What stands before the next number, or after the last.
    std::string_view takeSeparator();

private:
    std::string_view m_rest;
};

[[nodiscard]] std::string withoutBlanks(std::string_view text);

/// Visits the numbers of a vector, a matrix, a bound or a line in the order of its text, and leaves out the padding.
template <typename Value, typename Visit>
void forEachNumber(Value& value, Visit visit) {
    if constexpr (std::is_arithmetic_v<Value>) {
        visit(value);
    } else if constexpr (requires { Value::NUM_COMPONENTS; }) {
        for (std::size_t i = 0; i < Value::NUM_COMPONENTS; ++i)
            visit(value[i]);
    } else if constexpr (requires { typename Value::Row; }) {
        constexpr std::size_t N = Value::Row::NUM_COMPONENTS;
        for (std::size_t i = 0; i < N * N; ++i)
            visit(value(i / N, i % N));
    } else {
        forEachNumber(value[0], visit);
        forEachNumber(value[1], visit);
    }
}

/// Reals get six decimals.
template <typename Value>
[[nodiscard]] vyr::VyrString printNumbers(Pattern pattern, const Value& value) {
    vyr::VyrString text;
    forEachNumber(value, [&]<typename T>(T number) {
        text += pattern.takeSeparator();
        if constexpr (std::floating_point<T>)
            text += vyr::VyrString::format("%f", number);
        else
            text += std::to_string(number);
    });
    text += pattern.takeSeparator();
    return text;
}

/// Blanks do not count, and any characters will do for a separator of their length. Numbers that are missing are 0.
template <typename Value>
void readNumbers(Pattern pattern, Value& value, const vyr::VyrString& text) {
    NumberReader reader(withoutBlanks(text));
    forEachNumber(value, [&]<typename T>(T& number) {
        reader.skip(withoutBlanks(pattern.takeSeparator()).size());
        number = reader.read<T>();
    });
}

// The two above as conversions, for addTransformer.

template <const char* PATTERN>
struct PrintAs {
    void operator()(vyr::VyrString& text, const auto& value) const { text = printNumbers(Pattern(PATTERN), value); }
};

template <const char* PATTERN>
struct ReadAs {
    void operator()(auto& value, const vyr::VyrString& text) const { readNumbers(Pattern(PATTERN), value, text); }
};

} // namespace vyrData::builtin
