/*
 * Pins down how numbers, booleans, strings and pointers convert to text, from text and into one
 * another, including the results at the edges of their ranges. The tests go through the read,
 * print and convert helpers, which take formats by name, so the C++ type given to each call has to
 * match the named format. Many of the expected values are oddities, such as large unsigned numbers
 * printed as negative ones, and they are fixed here so that a change to them is noticed.
 */
#include "support/LogCapture.h"
#include "vyrData/format/Conversions.h"

#include <bit>
#include <limits>

namespace vyrData::test {
namespace {

using std::int16_t;
using std::int32_t;
using std::int64_t;
using std::int8_t;
using std::uint16_t;
using std::uint32_t;
using std::uint64_t;
using std::uint8_t;

constexpr double INFINITE = std::numeric_limits<double>::infinity();

// Leading blanks and a sign are accepted, and reading stops at the first character that is not a
// decimal digit. Thus "0x10" gives 0 and "010" gives 10, not 8. Text without a number gives 0, not
// an error.
TEST(IntegerFormats, ReadTheDecimalNumberAtTheStartOfTheText) {
    const std::pair<const char*, int64_t> cases[] = {{"12abc", 12},
                                                     {"  -7", -7},
                                                     {"+5", 5},
                                                     {"0x10", 0},
                                                     {"010", 10},
                                                     {"1 2", 1},
                                                     {"", 0},
                                                     {"InvalidIndex", -1},
                                                     {" InvalidIndex", 0},
                                                     {"InvalidIndex1", 0},
                                                     {"invalidindex", 0}};
    for (const auto& [text, number] : cases) {
        EXPECT_EQ(read<int64_t>("Int:64bit", text), number) << text;
        EXPECT_EQ(read<int8_t>("Int:8bit", text), number) << text;
        // Negative numbers wrap in the unsigned formats: -7 becomes 4294967289, and "InvalidIndex"
        // becomes the largest number of the width.
        EXPECT_EQ(read<uint32_t>("UInt:32bit", text), static_cast<uint32_t>(number)) << text;
        EXPECT_EQ(read<uint64_t>("UInt:64bit", text), static_cast<uint64_t>(number)) << text;
    }
}

TEST(IntegerFormats, ReadTheirWholeRange) {
    EXPECT_EQ(read<int64_t>("Int", "-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(read<int64_t>("Int", "9223372036854775807"), INT64_MAX);
    // One below the maximum, because the maximum itself is also what a number out of range gives.
    EXPECT_EQ(read<uint64_t>("UInt", "18446744073709551614"), UINT64_MAX - 1);
    EXPECT_EQ(read<uint32_t>("UInt:32bit", "4294967294"), UINT32_MAX - 1);
}

// The 32-bit and 64-bit formats stop at the nearest limit. The narrower ones keep the low bits:
// 300 is 256 + 44, so eight bits leave 44, and -1 in sixteen unsigned bits is 65535.
TEST(IntegerFormats, BeyondTheirRangeTheWideOnesStopAndTheNarrowOnesWrap) {
    EXPECT_EQ(read<int64_t>("Int", "-99999999999999999999"), INT64_MIN);
    EXPECT_EQ(read<uint64_t>("UInt", "99999999999999999999"), UINT64_MAX);
    EXPECT_EQ(read<int32_t>("Int:32bit", "3000000000"), INT32_MAX);
    EXPECT_EQ(read<int32_t>("Int:32bit", "-3000000000"), INT32_MIN);
    EXPECT_EQ(read<uint32_t>("UInt:32bit", "5000000000"), UINT32_MAX);
    EXPECT_EQ(read<int8_t>("Int:8bit", "300"), 44);
    EXPECT_EQ(read<uint16_t>("UInt:16bit", "-1"), 65535);
}

// Any value that fits 64 signed bits prints as expected, and unsigned ones from 2^63 upwards come
// out negative.
TEST(IntegerFormats, PrintAsSigned64BitNumbers) {
    EXPECT_EQ(print<int8_t>("Int:8bit", -128), "-128");
    EXPECT_EQ(print<uint8_t>("UInt:8bit", 255), "255");
    EXPECT_EQ(print<uint32_t>("UInt:32bit", UINT32_MAX), "4294967295");
    EXPECT_EQ(print<uint64_t>("UInt", UINT64_MAX), "-1");

    const uint64_t topBit = uint64_t(1) << 63;
    EXPECT_EQ(print("UInt", topBit), "-9223372036854775808");
    // Reading the negative text wraps back to the same bits, so even these numbers survive
    // printing and reading.
    EXPECT_EQ(read<uint64_t>("UInt", "-9223372036854775808"), topBit);
}

// The signedness of the source decides how it widens: the same eight set bits become -1 from
// "Int:8bit" and 255 from "UInt:8bit". Between equal widths the bits stay as they are.
TEST(IntegerFormats, WidenBySignednessAndNarrowToTheLowBits) {
    EXPECT_EQ(convert<int8_t>("Int:8bit", "Int:16bit", int16_t(0x1234)), 0x34);
    EXPECT_EQ(convert<int64_t>("Int:64bit", "Int:8bit", int8_t(-1)), -1);
    EXPECT_EQ(convert<uint64_t>("UInt:64bit", "UInt:8bit", uint8_t(255)), 255u);
    EXPECT_EQ(convert<uint32_t>("UInt:32bit", "Int:32bit", -1), UINT32_MAX);
    EXPECT_EQ(convert<int64_t>("Int:64bit", "UInt:64bit", UINT64_MAX), -1);
}

TEST(BoolFormat, IsTrueForAnythingButZero) {
    // The low 32 bits of this number are all zero, so a conversion that narrowed it before
    // comparing would give false.
    EXPECT_TRUE(convert<bool>("Bool", "UInt:64bit", uint64_t(1) << 40));
    EXPECT_FALSE(convert<bool>("Bool", "Int:32bit", 0, true));
    EXPECT_EQ(convert<int64_t>("Int:64bit", "Bool", true), 1);
    EXPECT_EQ(convert<uint32_t>("UInt:32bit", "Bool", false, 7), 0u);
    // A byte of 2 is not a proper bool, but it counts as true like any other value except zero.
    EXPECT_EQ(print<uint8_t>("Bool", 2), "true");
    EXPECT_EQ(print("Bool", false), "false");
}

// Only the exact words "true" and "false" are accepted, without blanks or other capitals.
TEST(BoolFormat, RefusesAnyOtherWordAndStopsThere) {
    const vyr::test::ErrorsDoNotThrow stillThrows;
    for (const std::string word : {"True", "FALSE", "1", "0", "", "true "}) {
        const VyrString texts[] = {"true", "false", word, "false"};
        // The first two flags start out opposite to their texts and must change. The third keeps
        // its value when its word is refused, and the fourth stays true although its text says
        // "false", since the run ends at the error.
        bool flags[] = {false, true, true, true};
        EXPECT_THAT([&] { transform(flags, getFormat("Bool"), texts, getFormat("Bool:ascii"), 4); },
                    throwsWith("Unknown boolean value '" + word + "', TODO case insensitive?"));
        EXPECT_THAT(flags, testing::ElementsAre(true, false, true, true));
    }
}

// A keyword counts only if it is the whole text, apart from the minus sign of "-INFINITY". In
// "2PI" the number 2 is read and the rest ignored, while "PI " with a blank gives 0.
TEST(RealFormats, ReadKeywordsOnlyWhenTheyStandAlone) {
    const std::pair<const char*, double> cases[] = {
        {"PI", 3.141592653589793}, {"pi", 0},       {"PI ", 0},        {"2PI", 2}, {"INFINITY", INFINITE},
        {"-INFINITY", -INFINITE},  {"1.5e3", 1500}, {" 3.25kg", 3.25}, {"", 0}};
    for (const auto& [text, number] : cases)
        EXPECT_EQ(read<double>("Real", text, -1), number) << text;
    // Compares bits, so the result must be the float nearest to pi and not merely close to it.
    EXPECT_EQ(std::bit_cast<uint32_t>(read<float>("Real:32bit", "PI")), 0x40490FDBu);
    EXPECT_EQ(read<float>("Real:32bit", "1e300"), INFINITE);
}

// Six digits also hide the rounding of the narrow format: 0.1f is about 0.10000000149 and still
// prints as "0.1".
TEST(RealFormats, PrintSixSignificantDigits) {
    const std::pair<double, const char*> cases[] = {{0.1, "0.1"}, {100, "100"}, {1234567, "1.23457e+06"}};
    for (const auto& [number, text] : cases) {
        for (const char* textFormat : {"Real:ascii", "Real:Octave"}) {
            EXPECT_EQ(convert<VyrString>(textFormat, "Real:64bit", number), text);
            EXPECT_EQ(convert<VyrString>(textFormat, "Real:32bit", static_cast<float>(number)), text);
        }
    }
}

// Values are rounded to the nearest one that fits. 16777217 is 2^24 + 1, which a float cannot
// hold, so it becomes 2^24, and the largest 64-bit number goes up to 2^64. Beyond the range of a
// float the result is infinity.
TEST(RealFormats, TakeOtherNumbersByValue) {
    EXPECT_EQ(convert<float>("Real:32bit", "Int:32bit", 16777217), 16777216.0f);
    EXPECT_EQ(convert<double>("Real:64bit", "Int:64bit", int64_t(-3)), -3);
    EXPECT_EQ(convert<double>("Real:64bit", "UInt:32bit", UINT32_MAX), 4294967295.0);
    EXPECT_EQ(convert<float>("Real:32bit", "UInt:64bit", UINT64_MAX), 0x1p64f);
    EXPECT_EQ(convert<float>("Real:32bit", "Real:64bit", 1e300), INFINITE);
    // Widening keeps the error that 0.1 already has as a float and does not restore the decimal
    // number.
    EXPECT_EQ(convert<double>("Real:64bit", "Real:32bit", 0.1f), 0.10000000149011612);
}

TEST(StringFormats, NamesAreInternedAndGiveTheirTextBack) {
    const VyrString text = "a text too long to lie within its string";
    for (const char* textFormat : {"String", "Name:ascii"}) {
        // Both sides are character pointers, so this compares addresses: equal names must share
        // one stored text.
        EXPECT_EQ(convert<vyr::Name>("Name", textFormat, text).c_str(), vyr::Name(text).c_str());
        EXPECT_EQ(convert<VyrString>(textFormat, "Name", vyr::Name(text)), text);
    }
    EXPECT_EQ(read<VyrString>("String", text), text);
    EXPECT_EQ(print("String", text), text);
}

// An integer of pointer size stands in for the pointer, so no object has to exist at the address.
// Reading gives null for any such text, even one that was printed here.
TEST(PointerFormats, PrintTheirAddressButDoNotReadOne) {
    EXPECT_EQ(print<std::uintptr_t>("Pointer", 0xABC0), "0xabc0");
    EXPECT_EQ(print<std::uintptr_t>("ObjectPointer", 0xABC0), "0xabc0");
    EXPECT_EQ(read<std::uintptr_t>("Pointer", "0xabc0", 8), 0u);
}

} // namespace
} // namespace vyrData::test
