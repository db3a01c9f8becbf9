/*
 * Pins down the XML archive format by comparing exact text in both directions: values and objects
 * written through XMLOutputArchive must give fixed documents, and the same documents read through
 * XMLInputArchive must give the values back. The helpers at the top build such documents around a
 * section "v" and are shared by the tests, so a change in layout, indentation or number format
 * shows up in many of them at once. Error cases compare the complete message wherever possible, so
 * rewording an error in the archive means changing the text here too.
 */
#include "support/LogCapture.h"
#include "vyrStream/Fixtures.h"

#include <fstream>
#include <limits>
#include <vector>

namespace vyrStream::test {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

// Must equal, byte for byte, what open("app", 2, 0, 1, 3) prints, since written documents are
// compared with it as a whole.
const std::string PROLOGUE = R"(<?xml version="1.0" encoding="utf-8" ?>
<vyrStream>
    <Archive>
        <Version magic="263053008" appName="app" generation="2" major="0" minor="1" patch="3" />
    </Archive>
)";

// The body must bring its own four-space indent and line ends when it is compared with written
// output; for reading, the layout between elements is free.
std::string document(const std::string& body) {
    return PROLOGUE + body + "</vyrStream>\n";
}

/// Writes into a section "v".
std::string inSection(const std::function<void(XMLOutputArchive&)>& write) {
    return written<XMLOutputArchive>([&](XMLOutputArchive& archive) {
        archive.beginSection("v");
        write(archive);
        archive.endSection("v");
    });
}

// The text goes in as it stands, so callers pass it already escaped, as it appears in the
// document.
std::string sectionHolding(const std::string& text) {
    return document("    <v>\n        <![CDATA[" + text + "]]>\n    </v>\n");
}

// Reads one T from section "v" and leaves that section open, as nothing after it is read. A
// refused read leaves through the exception, so no half-read value is returned.
template <typename T>
T valueIn(const std::string& content) {
    T value{};
    readFrom<XMLInputArchive>(content, [&](XMLInputArchive& archive) {
        archive.beginSection("v");
        archive.read(value);
    });
    return value;
}

TEST(XmlArchive, RecordsHaveTheirGoldenText) {
    // A node that points to itself is the smallest cycle: its second occurrence must be stored as
    // a reference (storageMode 8) instead of being written out again without end.
    Node loop(7);
    loop.next = &loop;
    // The uniqueID is taken from the live object because it is not a fixed number. In the back
    // reference the type header has referenceID 0 and the object 1. The order of attributes counts
    // too, as the comparison is on text.
    const std::string golden = document(R"(    <Object tag="1" storageMode="4" uniqueID=")" +
                                        std::to_string(loop.getUniqueID()) + R"(" serializationEnabled="true">
        <TypeHeader tag="2" storageMode="4" className="t::Node" referenceID="0" />
        <value>
            <![CDATA[7]]>
        </value>
        <Object tag="1" storageMode="8" referenceID="1">
            <TypeHeader tag="2" storageMode="8" referenceID="0" className="t::Node" />
        </Object>
    </Object>
    <Object tag="1" storageMode="16" referenceID="null" />
)");
    const auto write = [&](OutputArchive& archive) {
        archive.writeObjectByRef(&loop);
        archive.writeObjectByRef(nullptr);
    };
    EXPECT_EQ(written<XMLOutputArchive>(write), golden);

    readFrom<XMLInputArchive>(golden, [&](InputArchive& archive) {
        EXPECT_EQ(archive.getAppName(), "app");
        // Generation, major, minor and patch take one byte each, from the highest down: 2, 0, 1, 3
        // gives 0x02000103.
        EXPECT_EQ(archive.getVersion(), 0x02000103u);
        const Node* node = readNode(archive);
        EXPECT_EQ(node->value, 7);
        EXPECT_EQ(node->next, node);
        EXPECT_EQ(readNode(archive), nullptr);
        // A null pointer alone does not tell a stored null record from the end of the input. After
        // the last record eof() is still false; only the next, failing read turns it true, so
        // callers have to test eof() after a read.
        EXPECT_FALSE(archive.eof());
        EXPECT_EQ(readNode(archive), nullptr);
        EXPECT_TRUE(archive.eof());
        EXPECT_FALSE(archive.readObjectByVal(loop));
    });
}

// Read differs from Written where a type can be written but not read into: a const char* comes
// back as a std::string.
template <typename Written, typename Read = Written>
void expectText(const Written& value, const std::string& text) {
    EXPECT_EQ(inSection([&](auto& archive) { archive.write(value); }), sectionHolding(text));
    EXPECT_EQ(valueIn<Read>(sectionHolding(text)), value);
}

TEST(XmlArchive, ValuesHaveTheirGoldenText) {
    constexpr double INFINITE = std::numeric_limits<double>::infinity();
    expectText(false, "false");
    expectText<char>(-65, "-65");
    expectText<unsigned char>(200, "200");
    // The float is widened to double before printing, so the digits show the float's real value,
    // 0.100000001490116119, and not 0.1. With 17 digits after the point the value survives the
    // round trip exactly.
    expectText(0.1f, "1.00000001490116119E-01");
    expectText(vyr::Vec2(0.5, -INFINITE), "5.00000000000000000E-01 -INF");
    expectText(vyr::Vec3f(1, -0.5, 0), "1.00000000000000000 -0.50000000000000000 0.00000000000000000");
    // Vec3 prints plain decimals, but a component as small as 2 to the power of -70 switches to an
    // exponent, as plain decimals would lose its digits.
    expectText(vyr::Vec3(0.1, 0x1p-70, INFINITE), "0.10000000000000001 8.47032947254300339E-22 INF");
    expectText<std::string>("<a> & \"b\" 'c'\n", "&lt;a&gt; &amp; &quot;b&quot; &apos;c&apos;&#x0A;");
    // A const char* is written raw where that is unambiguous. Text that would end the CDATA block
    // or be taken for an entity on reading is escaped, so "&lt;" becomes "&amp;lt;" and is read
    // back as "&lt;".
    expectText<const char*, std::string>("<a> & b", "<a> & b");
    expectText<const char*, std::string>("]]> &lt; &#x41;", "]]&gt; &amp;lt; &amp;#x41;");

    // NaN is checked for writing only, because it never equals itself and the comparison after
    // reading in expectText would fail.
    EXPECT_EQ(inSection([](auto& archive) { archive.write(std::numeric_limits<double>::quiet_NaN()); }),
              sectionHolding("NAN"));
    EXPECT_EQ(valueIn<double>(sectionHolding(" INFINITY")), INFINITE);
    EXPECT_EQ(valueIn<std::string>(document("<v> a  b </v>")), " a  b ");
    // Character references become UTF-8 of one, two, three and four bytes. Malformed ones, with a
    // bad digit or without the semicolon, stay in the text unchanged.
    EXPECT_EQ(valueIn<std::string>(sectionHolding("&#x41;&#xe9;&#x20AC;&#x1F600; &#xZ; &#x41")),
              "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 &#xZ; &#x41");
}

TEST(XmlArchive, AttributesHaveTheirGoldenText) {
    const std::string content = inSection([](XMLOutputArchive& archive) {
        archive.addAttribute("c", 1);
        archive.addAttribute("half", 0.5f);
        archive.addAttribute("third", 1.0 / 3);
        archive.addAttribute("text", "a<b");
        // Setting "c" again replaces its value but keeps its place in front. The char is stored as
        // its number, so 'A' gives 65.
        archive.addAttribute("c", 'A');
    });
    EXPECT_EQ(content, document("    <v c=\"65\" half=\"0.5\" third=\"0.33333333333333331\" text=\"a&lt;b\" />\n"));
}

TEST(XmlArchive, ARefusedWriteChangesNothing) {
    const std::string content = inSection([](XMLOutputArchive& archive) {
        archive.write(1);
        EXPECT_EQ(refusal([&] { archive.beginSection(""); }), "zero length variable not valid");
        EXPECT_EQ(refusal([&] { archive.addAttribute(nullptr, 1); }), "zero length variable not valid");
        EXPECT_EQ(refusal([&] { archive.endSection("a-b"); }), "variable contains invalid letters: \"a-b\"");
        EXPECT_EQ(refusal([&] { archive.endSection("-w_1"); }),
                  R"(Call to endSection("-w_1") does not match previous call to beginSection("v") at path: )"
                  "'/vyrStream/'");
        // A section takes either values or child sections: once 1 has been written into "v",
        // opening a child there is refused. The final "1 2" shows that the value survived the
        // refusals.
        EXPECT_EQ(refusal([&] { archive.beginSection("w"); }),
                  R"(Call to beginSection("w") would discard the values written at path: '/vyrStream/v')");
        EXPECT_EQ(refusal([&] { archive.write("ab", 2); }), "Should never get to write void*");
        archive.write(2);
    });
    EXPECT_EQ(content, sectionHolding("1 2"));
}

TEST(XmlArchive, PrintsOnceWhenClosedOrDestroyed) {
    std::ostringstream stream;
    // The temporary is destroyed at the end of this statement, and its destructor prints the
    // document without a call to close().
    XMLOutputArchive(stream).open("app", 2, 0, 1, 3);
    EXPECT_EQ(stream.str(), document(""));

    stream.str("");
    // A higher precision set on the stream is taken over: 0.5 gets 19 digits after the point here,
    // against 17 in the golden texts.
    stream.precision(19);
    XMLOutputArchive archive(stream);
    archive.open("app", 2, 0, 1, 3);
    archive.beginSection("v");
    archive.write(0.5);
    EXPECT_EQ(stream.str(), "");
    archive.close();
    // A second close() must do nothing; otherwise the document would appear twice in the stream.
    archive.close();
    EXPECT_EQ(stream.str(), sectionHolding("5.0000000000000000000E-01"));

    for (const Writing& write :
         std::vector<Writing>{[](auto& a) { a.write(1); }, [](auto& a) { a.beginSection("v"); },
                              [](auto& a) { a.addAttribute("a", 1); }, [](auto& a) { a.endSection("v"); }})
        EXPECT_EQ(refusal([&] { write(archive); }), "Output archive closed. Writing not possible.");
}

TEST(XmlArchive, AFailingStreamIsReported) {
    std::ofstream unopened;
    vyr::test::LogCapture log;
    // Without open() there is no Archive element, so the output is the 40 bytes of the XML
    // declaration line plus the 14 of "<vyrStream />" and its line end.
    EXPECT_EQ(refusal([&] { XMLOutputArchive(unopened).close(); }), "Error writing 54 bytes ");
    EXPECT_EQ(log.take(), "");
    // Here the failure first shows in the destructor, which logs it instead of throwing. The
    // explicit close() above throws and leaves the log empty, so an error is reported one way or
    // the other, not twice.
    XMLOutputArchive(unopened).write("");
    EXPECT_EQ(log.take(), "Error writing 54 bytes \n");
}

TEST(XmlArchive, RefusesWhatIsNoArchive) {
    const auto refusalOf = [](const std::string& content) {
        return refusal([&] { readFrom<XMLInputArchive>(content, readNode); });
    };
    EXPECT_EQ(refusalOf("<other/>"), "Missing element 'vyrStream' in stream");
    EXPECT_EQ(refusalOf("<vyrStream></other>"), "Error while parsing XML stream: Error reading end tag.");
    std::string runaway;
    // Nesting this deep must end in an error message rather than exhaust the call stack. Only the
    // start of the message is compared, which leaves the limit itself open.
    for (int i = 0; i < 300000; ++i)
        runaway += "<a>";
    EXPECT_THAT(refusalOf(runaway), StartsWith("Error while parsing XML stream: Elements are nested more than"));

    std::ifstream missing("/no/such/file");
    EXPECT_THAT([&] { XMLInputArchive archive(missing); },
                testing::ThrowsMessage<std::runtime_error>(HasSubstr("No data available for reading")));
    // While this guard lives, the report of missing data no longer throws, so the constructor goes
    // on to parse and fails there. It has to come after the check above, which needs the throw.
    const vyr::test::ErrorsDoNotThrow goOn;
    EXPECT_THAT(refusal([&] { XMLInputArchive archive(missing); }), StartsWith("Error while parsing XML stream: "));
}

TEST(XmlArchive, SectionsAreFoundInTheOrderOfTheDocument) {
    struct Reader : XMLInputArchive {
        using XMLInputArchive::getElement;
        using XMLInputArchive::XMLInputArchive;
    };
    const std::string content = document("<s><a/><v>1</v><!--v--><b/><v>2</v><v>3</v><v>4 5</v></s>");
    readFrom<Reader>(content, [](Reader& archive) {
        vyr::Vec2 rest;
        int first = 0;
        int second = 0;
        archive.beginSection("s");
        // The search moves forward from the last element found: the first "v" gives 1, the second
        // gives 2 past the comment and <b/>. getElement then uses up the one holding 3, which
        // leaves "4 5" for rest.
        archive >> in("v", first) >> in("v", second);
        EXPECT_NE(archive.getElement("v"), nullptr);
        archive >> in("v", rest);
        EXPECT_EQ(std::tuple(first, second, rest), std::tuple(1, 2, vyr::Vec2(4, 5)));

        // There is an <a/> in the section, but it lies before the point reached, and the search
        // does not go back.
        EXPECT_EQ(refusal([&] { archive.beginSection("a"); }), "Unable to find section '/vyrStream/a'");
        EXPECT_EQ(refusal([&] { archive.getElement("a"); }), "Unable to find element '/vyrStreama'");
        EXPECT_EQ(refusal([&] { archive.beginSection("a b"); }), "variable contains invalid letters: \"a b\"");
        EXPECT_EQ(refusal([&] { archive.endSection("t"); }),
                  "Popping element 't' when current element in stack is: 'vyrStream'");
        archive.endSection("s");
        // Even the root has to be popped before the stack is empty, which the refusals below
        // depend on.
        archive.endSection("vyrStream");
        EXPECT_EQ(refusal([&] { archive.endSection("s"); }), "Popping empty stack: endSection 's'");
        EXPECT_EQ(refusal([&] { archive.beginSection("s"); }), "Unable to find section 's': stack empty");
        EXPECT_EQ(refusal([&] { archive.getElement("s"); }), "Unable to find element 's': stack empty");
        EXPECT_EQ(refusal([&] { archive.getAttribute("a", first); }),
                  "Element with name 'a' not found: Empty Selection stack");
    });
}

TEST(XmlArchive, AChildNeverPassesForTheValuesOfItsParent) {
    readFrom<XMLInputArchive>(document("<s><v>1 2</v></s>"), [](InputArchive& archive) {
        int number = 0;
        std::string text = "old";
        archive.beginSection("s");
        // Section "s" has no text of its own, so the read replaces "old" with an empty string and
        // does not pick up "1 2" from the child.
        archive.read(text);
        EXPECT_EQ(text, "");
        // Takes 1 and leaves 2 unread in "v". That rest must not turn up as a value of "s", so
        // both reads after it are refused.
        archive >> in("v", number);
        EXPECT_EQ(refusal([&] { archive.read(text); }), "Error while reading a string value in path: /vyrStream/s/s");
        EXPECT_EQ(refusal([&] { archive.read(number); }), "Error while reading a signed int in path: /vyrStream/s/s");
    });
}

template <typename... T>
void expectBadValue(const std::string& text, const std::string& description) {
    const std::string content = sectionHolding(text);
    // The pack expands to one read per type, so <short, int, std::int64_t> checks three messages
    // against the same description.
    for (const std::string& message : {refusal([&] { valueIn<T>(content); })...})
        EXPECT_EQ(message, "Error while reading " + description + " in path: /vyrStream/v/v") << text;
}

TEST(XmlArchive, BadValuesAreRefusedWithTheirPath) {
    for (const char* text : {"", " ", "x"}) {
        expectBadValue<char>(text, "a char value");
        expectBadValue<signed char>(text, "an signed int value");
        expectBadValue<unsigned char>(text, "an unsigned int value");
        expectBadValue<short, int, std::int64_t>(text, "a signed int");
        expectBadValue<unsigned short, unsigned int, std::uint64_t>(text, "an unsigned int");
    }
    // "-" and "No" start like -INF and NAN without completing them, and 1e999 is beyond the range
    // of a double.
    for (const char* text : {"", "x", "-", "No", "1e999"})
        expectBadValue<float, double>(text, "a double value");
    expectBadValue<bool>("", "a bool value");
    expectBadValue<vyr::Vec3, vyr::Vec3f>("", "a Vec3 int");
    // With some components present, the failure comes from the missing third number and is
    // reported as a double; the Vec3 message above is for empty text.
    expectBadValue<vyr::Vec3, vyr::Vec3f>("1 2", "a double value");

    EXPECT_EQ(refusal([] { valueIn<double>(sectionHolding("-Inf")); }), "Error reading a real value: Inf");
    EXPECT_EQ(refusal([] { valueIn<bool>(sectionHolding("yes")); }),
              "Invalid value for bool: 'yes' while reading a bool value in path: /vyrStream/v/v");
}

TEST(XmlArchive, BadAttributesAreRefusedWithTheirPath) {
    readFrom<XMLInputArchive>(document(R"(<v word="x" negative="-1" wide="4294967296"/>)"), [](InputArchive& archive) {
        archive.beginSection("v");
        // The type of value selects the getAttribute overload under test. It is taken by copy
        // because getAttribute needs a variable to write to.
        const auto expectRefused = [&](auto value, const char* name, const std::string& complaint) {
            EXPECT_EQ(refusal([&] { archive.getAttribute(name, value); }), complaint + " '/vyrStream/v/" + name + "'");
        };
        for (const char* name : {"missing", "word"}) {
            expectRefused('c', name, "Unable to find char attribute");
            expectRefused(std::int8_t(), name, "Unable to find signed 8bit attribute");
            expectRefused(std::uint8_t(), name, "Unable to find unsigned 8bit attribute");
            expectRefused(std::uint16_t(), name, "Unable to find unsigned 16 bit attribute");
            expectRefused(0, name, "Unable to find signed 32 bit attribute");
            expectRefused(std::uint64_t(), name, "Unable to find unsigned 64 bit attribute");
            expectRefused(0.0f, name, "Unable to find double attribute");
        }
        // Out-of-range numbers are refused rather than wrapped: -1 would become 4294967295, and
        // 4294967296, one above the largest 32-bit value, would become 0.
        expectRefused(0u, "negative", "Unable to find unsigned 32 bit attribute");
        expectRefused(0u, "wide", "Unable to find unsigned 32 bit attribute");
        expectRefused(true, "missing", "Unable to find bool attribute");
        expectRefused(true, "word", "Invalid boolean value");

        std::string text = "old";
        // Strings are the exception: a missing attribute is no error, but it does clear the old
        // value.
        archive.getAttribute("missing", text);
        EXPECT_EQ(text, "");
    });
}

TEST(XmlArchive, AnObjectThatReadsPastTheEndIsRefused) {
    struct Greedy : Node {
        void restore(InputArchive& archive) override {
            // Closes the record's own element from within restore, so the search for "more" runs
            // on in the root, where nothing follows, and hits the end of the document.
            archive.endSection("Object");
            archive.beginSection("more");
        }
    };
    const Storage<Greedy> storage("Greedy");
    const std::string content = document(R"(<Object tag="1" storageMode="4" uniqueID="1" serializationEnabled="true">
        <TypeHeader tag="2" storageMode="4" className="Greedy" referenceID="0"/></Object>)");
    const std::string total = "\nTotal number of bytes read: " + std::to_string(content.size());

    EXPECT_EQ(refusal([&] { readFrom<XMLInputArchive>(content, readNode); }),
              "End of file reached while trying to restore an object: Greedy" + total);
    // Reading into an existing object takes another path with its own message, which does not name
    // the class.
    Greedy target;
    EXPECT_EQ(refusal([&] { readFrom<XMLInputArchive>(content, [&](auto& a) { a.readObjectByVal(target); }); }),
              "End of file reached while trying to restoring an object" + total);
}

} // namespace
} // namespace vyrStream::test
