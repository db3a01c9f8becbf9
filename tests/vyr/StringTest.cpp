/*
 * Compares the helpers for strings, configuration text, class names and bit patterns with worked
 * examples. Most tests run a loop over a table of inputs and expected results, and helpers that
 * edit their argument get a fresh copy for each row. A CommaLocale makes the decimal sign a comma
 * while it lives, to show that the library keeps to the point when it writes and reads numbers.
 */
#include <vyr/ClassInformation.h>
#include <vyr/ConfigStrings.h>
#include <vyr/PrintBits.h>
#include <vyr/PyString.h>
#include <vyr/VyrString.h>

#include "support/CommaLocale.h"

#include <gmock/gmock.h>

#include <cmath>
#include <optional>
#include <stdexcept>

namespace vyr {
namespace {

using testing::ElementsAre;

TEST(VyrString, FormatsAnyLengthInTheCLocale) {
    const test::CommaLocale locale;
    const std::string longText(100000, 'x');
    EXPECT_EQ(VyrString::format("%s%g", longText.c_str(), 2.5), longText + "2.5");
    // Proves that the comma is really in force, without which the check above would show nothing.
    EXPECT_EQ(std::to_string(2.5), "2,500000");
}

TEST(VyrString, HasAFewMoreOperations) {
    EXPECT_EQ(VyrString("abcdef").substr(2, 3), "cde");
    // The text ends at the null, so its length is 2 and position 3 lies beyond the end.
    EXPECT_THROW((void)VyrString("ab\0cd", 5).substr(3), std::out_of_range);
    EXPECT_EQ(VyrString("MiXeD").lower(), "mixed");
    EXPECT_EQ(VyrString(" \ta b\n ").strip(), "a b");
    EXPECT_EQ(VyrString("-+a-").strip("+-"), "a");
    // The last argument limits the number of replacements, so the second point stays.
    EXPECT_EQ(VyrString("a.b.c").replace(".", "/", 1), "a/b.c");
    EXPECT_EQ(VyrString("a.b.c").replace(".", ".."), "a..b..c");
    // An empty pattern matches before each character and once at the end.
    EXPECT_EQ(VyrString("ab").replace("", "-"), "-a-b-");
    EXPECT_EQ(VyrString("abc").replace(0, 2, "x"), "xc");
    EXPECT_EQ(VyrString() = std::string_view("view"), "view");
}

TEST(PyString, ListsAreLibraryArrays) {
    // The array starts with three elements, and split replaces them: appending would leave six.
    Vector<VyrString> parts(3);
    pystring::split("a;;b", parts, ";");
    EXPECT_THAT(parts, ElementsAre("a", "", "b"));
    EXPECT_EQ(pystring::join("+", parts), "a++b");

    parts[0] = "x.y.z";
    // The input is an element of the array that receives the result, so it must be read in full
    // before the array is overwritten.
    pystring::rpartition(parts[0], ".", parts);
    EXPECT_THAT(parts, ElementsAre("x.y", ".", "z"));
    EXPECT_EQ(pystring::rfind(parts[0], "y"), 2);
}

TEST(ConfigStrings, WordsArePartedByBlanksOnly) {
    const struct {
        std::string text, trimmed, peeked, word, rest;
    } cases[] = {
        {" alpha  beta ", "alpha  beta", "alpha", "alpha", "beta"},
        {"  a\t ", "a\t", "a\t", "a\t", ""},
        {"   ", "", "   ", "", ""},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        // An old value must be overwritten even when no word is found.
        std::string word = "stale";
        // Peeking leaves the text as it is, so GetWord still finds the same word and then removes
        // it together with the blanks around it.
        vyrCFG::PeakWord(text, word);
        EXPECT_EQ(word, c.peeked);
        vyrCFG::GetWord(text, word);
        EXPECT_EQ(std::pair(word, text), std::pair(c.word, c.rest));
        vyrCFG::Trim(text = c.text);
        EXPECT_EQ(text, c.trimmed);
    }
}

TEST(ConfigStrings, ReadsNumbersInTheCLocale) {
    const test::CommaLocale locale;
    // An empty expectation means that reading fails. Only a 1 before "#INF" makes infinity, so
    // "2.#INF" reads as 2. Blanks around a number are accepted, but a unit after it or a comma is
    // not.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {" 3.5 ", 3.5},  {"1.#INF", INFINITY}, {"-1.#INF00", -INFINITY},
        {"2.#INF", 2.0}, {"x#INF", {}},        {"1.#IND", {}},
        {"1.5kg", {}},   {"1,5", {}},          {" ", {}},
        {"", {}},
    };
    for (const auto& [text, expected] : cases) {
        // A failed read must leave the 7 in place.
        double value = 7.0;
        EXPECT_EQ(vyrCFG::StringToFloat(text, value), expected.has_value()) << text;
        EXPECT_EQ(value, expected.value_or(7.0)) << text;
    }
}

TEST(ConfigStrings, ComparesCleansAndJoins) {
    EXPECT_EQ(vyrCFG::cmp_nocase("Abc", "aBC"), 0);
    EXPECT_EQ(vyrCFG::cmp_nocase("abc", "ABD"), -1);
    EXPECT_EQ(vyrCFG::cmp_nocase("abc", "AB"), 1);
    // The underscore lies between the capital and the small letters. As "a" comes before it,
    // letters are compared as capitals: 65 is less than 95.
    EXPECT_EQ(vyrCFG::cmp_nocase("a", "_"), -1);
    // A byte above 7F counts as negative here and so sorts before the letters.
    EXPECT_EQ(vyrCFG::cmp_nocase("\xE9", "a"), -1);

    // The tab becomes a blank and the other control characters vanish, 7F included. Bytes from 80
    // up stay, so UTF-8 text is not damaged.
    std::string text = "a\tb\r\n\x7F\xC3\xA9\x85";
    vyrCFG::RemoveCntrlChar(text);
    EXPECT_EQ(text, "a b\xC3\xA9\x85");

    for (const auto& [path, stripped] : {std::pair("dir/", "dir"), {"a/b", "a/b"}, {"a/b\\", "a/b"}, {"", ""}}) {
        vyrCFG::StripPathDelimiter(text = path);
        EXPECT_EQ(text, stripped);
    }
    // The separator is added even after a text that ends with one, but not after an empty text.
    EXPECT_EQ(vyrCFG::CompoundPath("a;", "b"), "a;;b");
    EXPECT_EQ(vyrCFG::CompoundPath("", "b"), "b");
}

TEST(ConfigStrings, AnInvalidKeyThrowsItsReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"Reference", ""},
        {"#a_1", ""},
        {"", "zero length key"},
        {"template", "key is a restricted keyword: template"},
        {"a-b", "key contains invalid letters: \"a-b\""},
    };
    for (const auto& [key, expected] : cases) {
        std::string reason;
        try {
            vyrCFG::ValidKey(key);
        } catch (const std::string& thrown) {
            reason = thrown;
        }
        EXPECT_EQ(reason, expected);
    }
}

TEST(ConfigStrings, TokenizerAppendsEveryPiece) {
    Vector<std::string> tokens{"a:b::c::"};
    // The source is an element of the array being appended to, and growth may move it while it is
    // read. The text before each "::" and the empty rest after the last one are added, and single
    // colons do not split.
    vyrCFG::tokenizer(tokens[0], "::", tokens);
    // Without a delimiter the text is one piece.
    vyrCFG::tokenizer("whole", "", tokens);
    EXPECT_THAT(tokens, ElementsAre("a:b::c::", "a:b", "c", "", "whole"));
}

TEST(ConfigStrings, RandomNumbersFillTheirInterval) {
    std::vector<double> draws(1000);
    // The bounds are given in reverse and still mean 1 to 5. With 1000 even draws, missing the
    // lowest eighth of the interval has a chance of (7/8)^1000, about 10^-58.
    std::generate(draws.begin(), draws.end(), [] { return vyrCFG::RandInterval(5, 1); });
    const auto [lowest, highest] = std::minmax_element(draws.begin(), draws.end());
    EXPECT_TRUE(*lowest >= 1 && *lowest < 1.5) << *lowest;
    EXPECT_TRUE(*highest <= 5 && *highest > 4.5) << *highest;
}

TEST(ClassInformation, KeepsTheLastThreePartsOfAName) {
    const struct {
        const char* signature;
        const char* classType;
        const char* method;
    } cases[] = {
        {"vyr::Notify::getClassName", "vyr::Notify", "getClassName"},
        {"virtual std::string a::b::C::m(x::y z) const", "b::C", "m"},
        {" C::m ", " C", "m "},
        {"m", "", "m"},
        {"", "", ""},
        {nullptr, "", ""},
    };
    for (const auto& c : cases) {
        const vyrStream::ClassInformation information(c.signature);
        EXPECT_EQ(information.getClassType(), c.classType);
        EXPECT_EQ(information.m_method, c.method);
        // A method alone does not make the information valid; there must be a class type.
        EXPECT_EQ(information.valid(), *c.classType != '\0');
    }
}

TEST(PrintBits, GroupsByByteAndHalfByte) {
    // A point parts the halves of a byte and a blank parts the bytes: 0x12 gives 0001.0010.
    EXPECT_EQ(printBits(std::uint32_t(0x12345678)), "0001.0010 0011.0100 0101.0110 0111.1000");
    EXPECT_EQ(printBits(std::uint64_t(0x8000000100000005)),
              "1000.0000 0000.0000 0000.0000 0000.0001 0000.0000 0000.0000 0000.0000 0000.0101");
}

} // namespace
} // namespace vyr
