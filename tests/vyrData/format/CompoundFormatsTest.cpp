/*
 * Checks how compound values are read from text, printed, converted between widths and kinds, and
 * constructed. The helpers convert one element at a time and return the raw numbers, so padding
 * can be compared along with the values. Targets are often filled with KEPT beforehand: a number
 * that is still 99 was not written, while a 0 shows that the conversion cleared it. The formats
 * differ in this, since vectors write their padding and lines, bounds and 3x3 matrices leave it
 * alone.
 */
#include <vyr/math/SPDMatrix3x3.h>
#include <vyr/value/AbstractValue.h>

#include "support/CommaLocale.h"
#include "vyrData/format/Conversions.h"

#include <cstring>
#include <vector>

// Vectors, lines, planes, bounds and matrices, as the numbers that lie in memory.
namespace vyrData::test {
namespace {

/// Stands where nothing is to be written.
constexpr float KEPT = 99;

// Exactly what printing yields, with six decimals and four blanks between rows, because the round
// trips compare whole strings.
const char* const MATRIX_TEXT = "1.500000, 2.000000, 3.000000, 4.000000,    5.000000, 6.000000, 7.000000, 8.000000,    "
                                "9.000000, 10.000000, 11.000000, 12.000000,    "
                                "13.000000, 14.000000, 15.000000, -16.000000";

/// Reads a text into the first format, converts it to the last and prints it. Empty if the two do not convert.
std::optional<VyrString> passThrough(const VyrString& text, const AbstractFormat* first, const AbstractFormat* last) {
    if (!getTransformer(last, first))
        return std::nullopt;
    const AbstractFormat* ascii = first->getType()->getFormat("ascii");
    // Two separate elements, so that the text passes through the memory layout of both formats on
    // its way.
    const Element read(first);
    const Element converted(last);
    VyrString printed;
    transform(read.ptr(), first, &text, ascii, 1);
    transform(converted.ptr(), last, read.ptr(), first, 1);
    transform(&printed, ascii, converted.ptr(), last, 1);
    return printed;
}

void expectRoundTrips() {
    // The values survive 32 bits: fractions such as -2.25 are exact in a float, and 4000000000
    // fits an unsigned integer but would turn negative in a signed one. Some bounds have a first
    // corner above the second, as in 2.5:-1.5, so sorting the corners would show.
    const std::pair<std::string, const char*> cases[] = {
        {"Int", "-1234567"},
        {"UInt", "4000000000"},
        {"Real", "-1234.5"},
        {"Vec2", "1234.500000, -2.250000"},
        {"Vec3", "1.500000, -2.000000, 3.000000"},
        {"Vec4", "1.500000, -2.000000, 3.000000, 4.000000"},
        {"Vec2i", "-1234567, 2"},
        {"Vec3i", "1, -2, 3"},
        {"Vec4i", "1, 2, 3, -4"},
        {"Vec2u", "4000000000, 2"},
        {"Vec3u", "1, 4000000000, 3"},
        {"Vec4u", "1, 2, 3, 4000000000"},
        {"Line", "1.500000, 2.000000, 3.000000 -> -4.000000, 5.000000, 6.000000"},
        {"Bound1", "2.500000:-1.500000"},
        {"Bound2", "1.500000,2.000000:3.000000,-4.000000"},
        {"Bound3", "1.500000,2.000000,3.000000:4.000000,5.000000,-6.000000"},
        {"Bound1i", "-3:1234567"},
        {"Bound2i", "1,-2:3,4"},
        {"Bound3i", "1,2,3:-4,5,6"},
        {"Bound1u", "3:4000000000"},
        {"Bound2u", "1,4000000000:3,4"},
        {"Bound3u", "1,2,3:4000000000,5,6"},
        {"Matrix4x4", MATRIX_TEXT},
        {"AffineMatrix4x4", MATRIX_TEXT}};
    for (const auto& [type, text] : cases) {
        // Two widths on either side give four pairs for each type, including each width to itself.
        const AbstractFormat* widths[] = {requireFormat(type + ":32bit"), requireFormat(type + ":64bit")};
        for (const AbstractFormat* first : widths) {
            for (const AbstractFormat* last : widths) {
                // A pair without a conversion gives no text, and value_or() then lets it pass.
                EXPECT_EQ(passThrough(text, first, last).value_or(text), text)
                    << first->fullName() << " to " << last->fullName();
            }
        }
    }
}

TEST(TextForms, SurviveARoundTripThroughEitherWidth) {
    expectRoundTrips();
}

TEST(TextForms, AreTheSameInALocaleWithADecimalComma) {
    const vyr::test::CommaLocale locale;
    expectRoundTrips();
    // The comma still separates, giving 1 and 5 rather than 1.5.
    EXPECT_EQ(read<Doubles<2>>("Vec2", "1,5"), (Doubles<2>{1, 5}));
    // One number a line, and the padding of 99 is not printed.
    EXPECT_EQ(convert<VyrString>("Vec3:Octave", "Vec3:32bit", Floats<4>{1.5, -20, 0, KEPT}),
              "1.500000e+00\n-2.000000e+01\n0.000000e+00\n");
}

TEST(TextForms, CoverTheWholeRangeOfWideIntegers) {
    // The ends of the 64-bit ranges, which a detour through double would round. 4294967301 is 2^32
    // + 5 and would come out as 5 if it were cut to 32 bits.
    const std::pair<const char*, const char*> cases[] = {{"Vec2i", "-9223372036854775808, 9223372036854775807"},
                                                         {"Vec2u", "18446744073709551615, 9223372036854775808"},
                                                         {"Bound1i", "-9223372036854775808:4294967301"},
                                                         {"Bound1u", "4294967301:18446744073709551615"}};
    for (const auto& [type, text] : cases)
        EXPECT_EQ(passThrough(text, requireFormat(type), requireFormat(type)), text);

    using Unsigned = std::array<std::uint32_t, 2>;
    // A negative number wraps around in an unsigned element, so -1 becomes 4294967295.
    EXPECT_EQ(read<Unsigned>("Bound1u:32bit", "-1:7"), (Unsigned{UINT32_MAX, 7}));
}

// What follows a zero byte shows whether the reading has run past the end.
TEST(TextForms, AreNotReadPastTheirEnd) {
    for (const std::string start : {"1,2", "1,2,", "1,2,3", "1,2,3-"}) {
        // The sevens lie within the string's length but behind the zero byte, so any 7 in a result
        // means that reading went on too far.
        const VyrString text = start + '\0' + "7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7";
        // Only the two longer starts contain a third number; "1,2," has four characters and ends
        // at the separator.
        const double third = start.size() > 4 ? 3 : 0;
        EXPECT_EQ(read("Vec4", text, filledWith<Doubles<4>>(KEPT)), (Doubles<4>{1, 2, third, 0})) << start;
        EXPECT_EQ(read("Bound2", text, filledWith<Doubles<4>>(KEPT)), (Doubles<4>{1, 2, third, 0})) << start;
        // The zeros at places 3 and 7, the latter left out of the list, are padding that reading a
        // line doesn't write. The nines have to be overwritten.
        EXPECT_EQ(read<Doubles<8>>("Line", text, {9, 9, 9, 0, 9, 9, 9}), (Doubles<8>{1, 2, third})) << start;
        EXPECT_EQ(read("Matrix4x4", text, filledWith<Doubles<16>>(KEPT)), (Doubles<16>{1, 2, third})) << start;
    }
}

TEST(VectorFormats, ReadAnySeparatorAndSpreadASingleNumber) {
    // The fourth number is padding and is cleared. A lone number spreads, but "7," has a separator
    // and so yields 7, 0, 0. An empty field counts as 0, which makes "1,,2,3" into 1, 0, 2 with
    // the 3 dropped. Blanks don't separate: "1 2" is read as 12.
    const std::pair<const char*, Doubles<4>> cases[] = {
        {" 1 , 2 , 3 ", {1, 2, 3, 0}}, {"1;2;3", {1, 2, 3, 0}}, {"1,2,3,4,5", {1, 2, 3, 0}}, {"1,,2,3", {1, 0, 2, 0}},
        {"7 ", {7, 7, 7, 0}},          {"7,", {7, 0, 0, 0}},    {"1 2", {12, 12, 12, 0}},    {"", {0, 0, 0, 0}}};
    for (const auto& [text, numbers] : cases)
        EXPECT_EQ(read("Vec3", text, filledWith<Doubles<4>>(KEPT)), numbers) << text;

    using Ints = std::array<std::int32_t, 4>;
    EXPECT_EQ(read<Ints>("Vec4i:32bit", "-7"), (Ints{-7, -7, -7, -7}));
    // A word that is no number reads as 0, and that 0 is spread as well.
    EXPECT_EQ(read<Ints>("Vec4i:32bit", "InvalidIndex"), (Ints{0, 0, 0, 0}));
}

TEST(VectorFormats, SpreadAScalarButNotIntoThePadding) {
    EXPECT_EQ(convert("Vec3:64bit", "Int:32bit", -3, filledWith<Doubles<4>>(KEPT)), (Doubles<4>{-3, -3, -3, 0}));
    // Vec4 has no padding, so four numbers are set. 2^64 - 1 has no exact float and rounds up to
    // 2^64.
    EXPECT_EQ(convert<Floats<4>>("Vec4:32bit", "UInt:64bit", UINT64_MAX), filledWith<Floats<4>>(0x1p64f));
    EXPECT_EQ(convert<Floats<2>>("Vec2:32bit", "Real:64bit", 0.1), (Floats<2>{0.1f, 0.1f}));
}

TEST(VectorFormats, ChangeWidthWithTheirPadding) {
    using Narrow = std::array<std::int32_t, 4>;
    using Wide = std::array<std::int64_t, 4>;
    // Narrowing keeps the low 32 bits, so 0x100000005 becomes 5. The 8 in the padding is carried
    // along.
    EXPECT_EQ(convert<Narrow>("Vec3i:32bit", "Vec3i:64bit", Wide{0x100000005, -1, 7, 8}), (Narrow{5, -1, 7, 8}));
    // The bits of -1 are read as unsigned and widened with zeros, which gives 4294967295 rather
    // than -1.
    EXPECT_EQ(convert<Wide>("Vec3u:64bit", "Vec3u:32bit", Narrow{-1, 0, 1, 8}), (Wide{UINT32_MAX, 0, 1, 8}));
}

TEST(LineFormats, SkipTwoCharactersBetweenThePointsAndSpreadNothing) {
    // After the third number two characters are passed over, whatever they are. In "1,2,3,4,5,6"
    // these are ",4", so the second point starts at ",5,6" and reads an empty field, 5 and 6. A
    // lone "1" leaves zeros instead of spreading.
    const std::pair<const char*, Doubles<8>> cases[] = {{"1,2,3->4,5,6", {1, 2, 3, KEPT, 4, 5, 6, KEPT}},
                                                        {"1, 2, 3 => 4, 5, 6, 7", {1, 2, 3, KEPT, 4, 5, 6, KEPT}},
                                                        {"1,2,3,4,5,6", {1, 2, 3, KEPT, 0, 5, 6, KEPT}},
                                                        {"1", {1, 0, 0, KEPT, 0, 0, 0, KEPT}}};
    for (const auto& [text, numbers] : cases)
        EXPECT_EQ(read("Line", text, filledWith<Doubles<8>>(KEPT)), numbers) << text;
}

TEST(BoundFormats, ReadTheFirstCornerAndThenTheSecond) {
    // The corners stay in the order of the text, even when the first is the larger.
    EXPECT_EQ(read<Doubles<2>>("Bound1", "2;1"), (Doubles<2>{2, 1}));
    EXPECT_EQ(read<Floats<4>>("Bound2:32bit", "1 , 2 : 3 , 4"), (Floats<4>{1, 2, 3, 4}));
    // The corners of a Bound3 start at places 0 and 4, each followed by one number of padding;
    // those of a Bound2 lie close together.
    EXPECT_EQ(read<Doubles<8>>("Bound3", "1,2,3:4,5,6"), (Doubles<8>{1, 2, 3, 0, 4, 5, 6, 0}));
}

TEST(BoundFormats, LikeLinesChangeWidthWithoutTheirPadding) {
    for (const std::string type : {"Bound3", "Line"}) {
        // The -1 in the source's padding must not arrive, and the target's 99 must stay.
        EXPECT_EQ(convert(type + ":32bit", type, Doubles<8>{0.1, 2, 3, -1, 4, 5, 6, -1}, filledWith<Floats<8>>(KEPT)),
                  (Floats<8>{0.1f, 2, 3, KEPT, 4, 5, 6, KEPT}));
    }
}

TEST(MatrixFormats, AreReadRowByRowAndCopiedBetweenTheirKinds) {
    const Doubles<16> numbers{1.5, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, -16};
    EXPECT_EQ(read<Doubles<16>>("Matrix4x4", MATRIX_TEXT), numbers);
    // The last row, 13 to -16, is copied as it is, also into the affine kind, and not replaced by
    // 0, 0, 0, 1.
    EXPECT_EQ(convert<Doubles<16>>("AffineMatrix4x4", "Matrix4x4", numbers), numbers);
    EXPECT_EQ(convert<Doubles<16>>("Matrix4x4", "AffineMatrix4x4", numbers), numbers);

    // A tab is no blank, so it is taken for the separator.
    EXPECT_EQ(read<Doubles<16>>("Matrix4x4", "1\t,2"), (Doubles<16>{1, 0, 2}));
}

TEST(MatrixFormats, ThreeByThreeOnesTouchOnlyTheirBlock) {
    // Each row of three is followed by padding, marked -1 here to tell it from the 99 of the
    // targets.
    const Doubles<12> block{1, 2, 3, -1, 4, 5, 6, -1, 7, 8, 9, -1};
    const Doubles<16> affine{1, 2, 3, KEPT, 4, 5, 6, KEPT, 7, 8, 9, KEPT, KEPT, KEPT, KEPT, KEPT};
    EXPECT_EQ(convert("AffineMatrix4x4", "Matrix3x3", block, filledWith<Doubles<16>>(KEPT)), affine);
    // The target starts out as -1, so it equals the block only if its padding was left alone and
    // none of the 99s were copied.
    EXPECT_EQ(convert("Matrix3x3", "AffineMatrix4x4", affine, filledWith<Doubles<12>>(-1)), block);
    EXPECT_EQ(convert("Matrix3x3:32bit", "Matrix3x3", block, filledWith<Floats<12>>(KEPT)),
              (Floats<12>{1, 2, 3, KEPT, 4, 5, 6, KEPT, 7, 8, 9, KEPT}));
}

TEST(MatrixFormats, ThreeByThreeOnesPrintWithACommaAtTheEnd) {
    EXPECT_EQ(print("Matrix3x3:32bit", Floats<12>{1, 2, 3, KEPT, 4, 5, 6, KEPT, 7, 8, 9, KEPT}),
              "1.000000, 2.000000, 3.000000,     4.000000, 5.000000, 6.000000,     7.000000, 8.000000, 9.000000,");
    // The matrix keeps six numbers but prints nine, with those off the diagonal appearing twice.
    EXPECT_EQ(print("SPDMatrix3x3", vyr::SPDMatrix3x3(1, 2, 3, 2, 4, 5, 3, 5, 6)),
              "1.000000, 2.000000, 3.000000,     2.000000, 4.000000, 5.000000,     3.000000, 5.000000, 6.000000,");
}

TEST(CompoundFormats, NewElementsAndDefaultValuesAreZeroOrTheIdentity) {
    // Numbers as they lie in memory, padding included. The plane is the one that is neither zero
    // nor an identity, with a 1 in third place. The six numbers of SPDMatrix3x3 have their
    // diagonal at places 0, 4 and 5.
    const std::pair<const char*, std::vector<double>> cases[] = {
        {"Real", {0}},
        {"Vec3", {0, 0, 0, 0}},
        {"Bound1", {0, 0}},
        {"Bound3", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"Line", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"Plane", {0, 0, 1, 0}},
        {"Matrix3x3", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
        {"AffineMatrix4x4", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"SPDMatrix3x3", {1, 0, 0, 0, 1, 1}}};
    for (const auto& [type, expected] : cases) {
        const AbstractFormat* format = requireFormat(type);
        // Filled with 99 first, so that a number the constructor fails to set can't pass for a
        // zero.
        std::vector<double> numbers(expected.size(), KEPT);
        format->constructElement(numbers.data());
        EXPECT_EQ(numbers, expected) << type;
        // Compares getSize() bytes, so a new case must list at least that many bytes of doubles,
        // padding too.
        EXPECT_EQ(std::memcmp(format->getDefaultValue()->ptr(), expected.data(), format->getSize()), 0) << type;
    }
}

} // namespace
} // namespace vyrData::test
