/*
 * Registers the formats of booleans, integers and reals, with the conversions among them and to
 * text. The order matters: integers convert from the boolean format, and both the step from
 * integers to booleans and the reals look up "Int" and "UInt" by name. The lambdas convert one
 * element each, and the functions below attach them to pairs of formats.
 */
#include "vyrData/format/BuiltinFormats.h"
#include "vyrData/format/NumberTexts.h"

#include <limits>
#include <numbers>
#include <stdexcept>

namespace vyrData::builtin {

using vyr::VyrString;

namespace {

/// As a signed number, so that an invalid 64-bit index reads "-1".
constexpr auto PRINT_INTEGER = [](VyrString& text, auto number) {
    // The value is widened first, so an 8-bit 255 still prints "255"; only unsigned numbers from
    // 2^63 upwards come out negative.
    text = VyrString::format("%lld", static_cast<long long>(number));
};

constexpr auto READ_INTEGER = []<typename T>(T& number, const VyrString& text) {
    // "InvalidIndex" sets all bits, which is 255 in an unsigned 8-bit format. Numbers too big for
    // a narrow type lose their high bits: "300" becomes 44 there.
    number = text == "InvalidIndex" ? static_cast<T>(-1) : NumberReader(text).read<T>();
};

// Six significant digits remain, so 0.1234567 prints "0.123457" and a round trip through text can
// change the value.
constexpr auto PRINT_REAL = [](VyrString& text, double number) { text = VyrString::format("%g", number); };

constexpr auto READ_REAL = []<typename T>(T& number, const VyrString& text) {
    if (text == "INFINITY")
        number = std::numeric_limits<T>::infinity();
    else if (text == "PI")
        number = std::numbers::pi_v<T>;
    else
        number = NumberReader(text).read<T>();
};

/// A flag that comes from a file or a peer may hold any byte, which a bool must not be read with.
bool isSet(const bool& flag) {
    return reinterpret_cast<const unsigned char&>(flag) != 0;
}

constexpr auto PRINT_BOOL = [](VyrString& text, const bool& flag) { text = isSet(flag) ? "true" : "false"; };

constexpr auto READ_BOOL = [](bool& flag, const VyrString& text) {
    // Only these two exact words pass; "True" and "1" throw.
    if (text != "true" && text != "false")
        throw std::runtime_error(VyrString::format("Unknown boolean value '%s', TODO case insensitive?", text.c_str()));
    flag = text == "true";
};

/// Joins each of the widths to the text and to each of the others.
template <typename First, typename... Others>
void joinIntegers(const TextFormat* ascii, const Format<First>* first, const Format<Others>*... others) {
    // Four widths give 3 + 2 + 1 = 6 pairs. Each pair must come up once only, since
    // registerTransformer asserts against duplicates.
    addTransformer(ascii, first, PRINT_INTEGER);
    addTransformer(first, ascii, READ_INTEGER);
    (addBothWays(first, others, CAST), ...);
    if constexpr (sizeof...(others) > 0)
        joinIntegers(ascii, others...);
}

template <typename T8, typename T16, typename T32, typename T64>
Widths<T32, T64> addIntegerType(const char* type, const Format<bool>* boolean) {
    const Widths<T32, T64> formats(type, Swap32Function, Swap64Function);
    const auto* byte = addFormat<T8>(type, "8bit", Swap8Function, false);
    const auto* half = addFormat<T16>(type, "16bit", Swap16Function, false);
    joinIntegers(formats.ascii, byte, half, formats.narrow, formats.wide);

    // Uses isSet and not CAST, so a flag byte of 2 gives the number 1.
    const auto fromBool = [](auto& number, const bool& flag) { number = isSet(flag); };
    addTransformer(formats.narrow, boolean, fromBool);
    addTransformer(formats.wide, boolean, fromBool);
    return formats;
}

void addBoolAndIntegers() {
    const auto* boolean = addFormat<bool>("Bool", "8bit", Swap8Function, true);
    const TextFormat* ascii = addTextFormat("Bool");
    addTransformer(ascii, boolean, PRINT_BOOL);
    addTransformer(boolean, ascii, READ_BOOL);

    const auto ints = addIntegerType<std::int8_t, std::int16_t, std::int32_t, std::int64_t>("Int", boolean);
    const auto uints = addIntegerType<std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t>("UInt", boolean);
    // Signed and unsigned meet only at equal widths of 32 and 64 bits. -1 as a 32-bit "Int"
    // becomes 4294967295.
    addBothWays(ints.narrow, uints.narrow, CAST);
    addBothWays(ints.wide, uints.wide, CAST);
    addFromIntegers(boolean, CAST);
}

void addReals() {
    const Widths<float, double> reals("Real", Swap32Function, Swap64Function);
    addBothWays(reals.narrow, reals.wide, CAST);
    addTextForm(reals, PRINT_REAL, READ_REAL);
    addFromIntegers(reals.narrow, CAST);
    addFromIntegers(reals.wide, CAST);

    // Can be printed to but not read from, as no transformer has it as a source.
    const TextFormat* octave = addTextFormat("Real", "Octave");
    addTransformer(octave, reals.narrow, PRINT_REAL);
    addTransformer(octave, reals.wide, PRINT_REAL);
}

} // namespace

void addScalarFormats() {
    addBoolAndIntegers();
    addReals();
}

} // namespace vyrData::builtin
