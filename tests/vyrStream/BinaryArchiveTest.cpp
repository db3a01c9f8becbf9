/*
 * Pins the binary format down to single bytes. Expected streams are spelled as hexadecimal
 * listings, turned into bytes by one helper, then compared with a writer's output or fed to a
 * reader. A listing is joined from shared pieces, the header first and fragments of object records
 * after it, so that a test spells out just what differs from a good stream. Later tests feed
 * damaged records, other type sizes, closed archives and failing streams, and check the resulting
 * message or log text.
 */
#include "support/LogCapture.h"
#include "vyrStream/Fixtures.h"

#include <fstream>
#include <vector>

namespace vyrStream::test {
namespace {

using testing::HasSubstr;
using testing::ThrowsMessage;

/// Takes bytes in hexadecimal, and words after a quote as they are: "02 00 'ab".
std::string bytes(const std::string& listing) {
    std::string result;
    std::istringstream words(listing);
    // Blanks separate the words and are dropped, so quoted text cannot contain one. A single digit
    // is a whole byte: 0 gives one zero byte.
    for (std::string word; words >> word;)
        result += word[0] == '\'' ? word.substr(1) : std::string(1, static_cast<char>(std::stoi(word, nullptr, 16)));
    return result;
}

// Byte order, five type sizes, magic number, name with its length in front, version. Numbers have
// their low byte first, so 03 00 00 00 is the length of app. The blank at the end keeps the next
// piece apart.
const std::string HEADER = "01  08 08 04 08 04  D0 DE AD 0F  03 00 00 00 'app  02 00 01 03 ";
// A record starts with an object tag of 1 and a storage mode: 4 for a full record, 8 for a
// reference, 16 for null. The class follows in the same way: mode 4 introduces its name and then
// its number, mode 8 repeats the number, here 0, before the name.
const std::string FULL = " 01 00 00 00  04 00 00 00 ";
const std::string REFERENCE = " 01 00 00 00  08 00 00 00 ";
const std::string NOTHING = " 01 00 00 00  10 00 00 00  00 ";
const std::string NEW_TYPE = " 02 00 00 00  04 00 00 00  07 00 00 00 't::Node  00 00 00 00 ";
const std::string KNOWN_TYPE = " 02 00 00 00  08 00 00 00  00 00 00 00  07 00 00 00 't::Node ";

// Spells the id low byte first: 0x102 becomes 2 1 0 0. Ids depend on how many objects the process
// made earlier, so a listing cannot hold them as constants.
std::string idOf(const Node& node) {
    const std::uint32_t id = node.getUniqueID();
    return vyr::VyrString::format("%X %X %X %X", id & 0xFF, id >> 8 & 0xFF, id >> 16 & 0xFF, id >> 24);
}

TEST(BinaryArchive, RecordsHaveTheirGoldenBytes) {
    Node second(-2);
    const Node first(0x01020304, &second);
    // The writer meets this object again while its record is still open, so the pointer has to
    // become a reference to object 2, the second one written.
    second.next = &second;
    const std::string golden = bytes(HEADER + FULL + NEW_TYPE + idOf(first) + " 01  04 03 02 01" + //
                                     FULL + KNOWN_TYPE + idOf(second) + " 01  FE FF FF FF" +       //
                                     REFERENCE + KNOWN_TYPE + "02 00 00 00" + NOTHING);

    const auto write = [&](OutputArchive& archive) {
        archive.writeObjectByRef(&first);
        archive.writeObjectByRef(nullptr);
    };
    EXPECT_EQ(written<OutputArchive>(write), golden);

    readFrom<InputArchive>(golden, [&](InputArchive& archive) {
        EXPECT_EQ(archive.getAppName(), "app");
        EXPECT_EQ(archive.getVersion(), 0x02000103u);
        EXPECT_TRUE(archive.getEndianMatch());
        const Node* node = readNode(archive);
        EXPECT_EQ(node->value, 0x01020304);
        EXPECT_EQ(node->getRestoredID(), first.getUniqueID());
        EXPECT_EQ(node->next->value, -2);
        EXPECT_EQ(node->next->next, node->next);
        EXPECT_EQ(readNode(archive), nullptr);
        EXPECT_FALSE(archive.eof());

        EXPECT_EQ(refusal([&] { readNode(archive); }), "Error occurred while reading 4 bytes from the input stream\n"
                                                       "Total number of bytes read: " +
                                                           std::to_string(golden.size()));
        EXPECT_TRUE(archive.eof());
    });
}

template <typename T>
void expectBytes(const T& value, const std::string& listing) {
    SCOPED_TRACE(listing);
    EXPECT_EQ(written<OutputArchive>([&](auto& archive) { archive << out("v", value); }), bytes(HEADER + listing));
    T actual{};
    readFrom<InputArchive>(bytes(HEADER + listing), [&](auto& archive) { archive >> in("v", actual); });
    EXPECT_EQ(actual, value);
}

TEST(BinaryArchive, ValuesHaveTheirGoldenBytes) {
    expectBytes(true, "01");
    expectBytes('A', "41");
    expectBytes<short>(-2, "FE FF");
    expectBytes<std::uint64_t>(0x0102030405060708, "08 07 06 05 04 03 02 01");
    expectBytes(vyr::Name("ab"), "02 00 00 00 'ab");
    expectBytes(vyr::Vec3f(1, 2, -2), "00 00 80 3F  00 00 00 40  00 00 00 C0");
    expectBytes(vyr::Matrix3x3f(1, 2, 0, 0, 0, 0, 0, 0, -2), "00 00 80 3F  00 00 00 40  0 0 0 0  0 0 0 0  0 0 0 0 "
                                                             "0 0 0 0  0 0 0 0  0 0 0 0  00 00 00 C0");

    // Supplies the six low bytes of a double, which are zero for small whole numbers: 1.0 is 3FF0
    // followed by zeros, so its listing ends in F0 3F.
    const auto real = [](const char* topBytes) { return " 00 00 00 00 00 00 " + std::string(topBytes); };
    const std::string oneToFour = real("F0 3F") + real("00 40") + real("08 40") + real("10 40");
    expectBytes(vyr::Quat(1, 2, 3, 4), oneToFour);
    // The rows 1 2 3, 2 6 4 and 3 4 5 come out as 1 2 3 4 5 6: the middle of the diagonal, 6, goes
    // last.
    expectBytes(vyr::SPDMatrix3x3(1, 2, 3, 2, 6, 4, 3, 4, 5), oneToFour + real("14 40") + real("18 40"));

    const auto write = [](OutputArchive& archive) {
        archive << out("ends", vyr::Range<double>(2, 1));
        archive.addAttribute("none", static_cast<const char*>(nullptr));
        archive.write("ab");
    };
    EXPECT_EQ(written<OutputArchive>(write),
              bytes(HEADER + real("F0 3F") + real("00 40") + " 00 00 00 00  02 00 00 00 'ab"));
}

TEST(BinaryArchive, ReadsTheOtherByteOrder) {
    // The first byte is 00 and each number has its high byte first. The version stays 02 00 01 03,
    // as it is four single bytes and not one number.
    const std::string content = bytes("00  08 08 04 08 04  0F AD DE D0  00 00 00 03 'app  02 00 01 03 "
                                      "00 00 00 01  00 00 00 04 "
                                      "00 00 00 02  00 00 00 04  00 00 00 07 't::Node  00 00 00 00 "
                                      "00 00 00 09  01  01 02 03 04  00 00 00 01  00 00 00 10  00 "
                                      "FF FE  3F 80 00 00  C0 08 00 00 00 00 00 00  01 02 03 04 05 06 07 08  7F");
    readFrom<InputArchive>(content, [](InputArchive& archive) {
        EXPECT_FALSE(archive.getEndianMatch());
        EXPECT_EQ(archive.getVersion(), 0x02000103u);
        const Node* node = readNode(archive);
        EXPECT_EQ(node->getRestoredID(), 9u);
        EXPECT_EQ(node->value, 0x01020304);

        std::tuple<short, float, double, std::int64_t, bool> values;
        // The fold over the comma reads strictly from left to right, in the order of the bytes.
        // The last one, 7F, must still equal true.
        std::apply([&](auto&... value) { (archive.read(value), ...); }, values);
        EXPECT_EQ(values, std::tuple(-2, 1.0f, -3.0, 0x0102030405060708, true));
    });
}

TEST(BinaryArchive, BadRecordsAreRefusedByName) {
    // Each stream is sound up to the field that is refused. In the string case 01 00 04 00 is
    // 262145, one above the limit, and no text follows, so the length is judged before any
    // character is read. A known type is refused here because no class has been introduced yet.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"01  08 08 04 08 04  D1 DE AD 0F", "Invalid archive format (bad magic)"},
        {HEADER + "02 00 00 00", "Invalid archive format (bad object tag)"},
        {HEADER + "01 00 00 00  05 00 00 00", "Bad storage mode"},
        {HEADER + FULL + "01 00 00 00", "Invalid archive format (bad class tag)"},
        {HEADER + FULL + "02 00 00 00  10 00 00 00", "Bad storage mode"},
        {HEADER + FULL + "02 00 00 00  04 00 00 00  04 00 00 00 'Node", "Unknown class name: Node"},
        {HEADER + FULL + "02 00 00 00  04 00 00 00  01 00 04 00", "String too long"},
        {HEADER + FULL + KNOWN_TYPE, "Bad class id"},
        {HEADER + REFERENCE + NEW_TYPE + "01 00 00 00", "Bad object id"},
        {HEADER + REFERENCE + NEW_TYPE + "00 00 00 00",
         "During restore an object was referenced of type (NoName) that has been deleted"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal([&] { readFrom<InputArchive>(bytes(c.first), readNode); }), c.second) << c.first;
}

TEST(BinaryArchive, ARestoreByValueTakesAFullRecordOfAnyClass) {
    const std::string group = " 02 00 00 00  04 00 00 00  08 00 00 00 't::Group  00 00 00 00 ";
    // The class is t::Group but the body is that of a Node, since the target's own restore decides
    // what is read. The second null record is for the last check.
    const std::string content = bytes(HEADER + FULL + group + "01 00 00 00  01  07 00 00 00" + NOTHING + NOTHING);
    readFrom<InputArchive>(content, [](InputArchive& archive) {
        Node node;
        // This refusal must consume nothing, or the next call would not find the start of the
        // record.
        EXPECT_EQ(refusal([&] { archive.readVal(node, STORE_BY_REFERENCE); }),
                  "Invalid storage mode specified for read");
        archive.readVal(node, STORE_BY_VALUE);
        EXPECT_EQ(node.value, 7);
        EXPECT_EQ(refusal([&] { archive.readObjectByVal(node); }), "Bad storage mode");
    });
}

TEST(BinaryArchive, OtherSizesOnlyWarn) {
    vyr::test::LogCapture log;
    readFrom<InputArchive>(bytes("01  04 08 04 08 08  D0 DE AD 0F  00 00 00 00  02 00 00 00"),
                           [](auto& archive) { EXPECT_EQ(archive.getGenerationVersion(), 2); });
    const std::string rest = " in stream differs from current system. The serialization will most certainly fail.\n";
    EXPECT_EQ(log.take(), "Size of vyr::Real" + rest + "Size of float" + rest);
}

TEST(BinaryArchive, WritesNoStringThatItCouldNotRead) {
    const std::string longest(262144, 'x');
    const std::string content = written<OutputArchive>([&](OutputArchive& archive) {
        // The refused call must leave nothing behind: a length already in the stream would be the
        // first thing the reader meets.
        EXPECT_EQ(refusal([&] { archive.write(longest + 'x'); }), "String too long");
        archive.write(longest);
    });
    std::string text;
    readFrom<InputArchive>(content, [&](auto& archive) { archive.read(text); });
    EXPECT_TRUE(text == longest);
}

TEST(BinaryArchive, ObjectsNeedAnOpenArchive) {
    std::stringstream stream;
    OutputArchive writer(stream);
    InputArchive reader(stream);
    Node node;
    writer.open("", 2, 0, 0, 0);
    writer.close();
    EXPECT_EQ(refusal([&] { writer.writeObjectByRef(nullptr); }), "Archive not opened");
    EXPECT_EQ(refusal([&] { writer.writeObjectByVal(node); }), "Archive not opened");
    EXPECT_EQ(refusal([&] { reader.readObjectByRef(); }), "Archive not opened");
    EXPECT_EQ(refusal([&] { reader.readObjectByVal(node); }), "Archive not opened");
    EXPECT_EQ(stream.str(), bytes("01 08 08 04 08 04 D0 DE AD 0F 00 00 00 00 02 00 00 00"));
}

TEST(BinaryArchive, ABadModeAndAFailingStreamAreErrors) {
    std::ofstream unopened;
    OutputArchive archive(unopened);
    const Node node;
    EXPECT_THAT([&] { archive.write(1.0); }, ThrowsMessage<std::runtime_error>(HasSubstr("Error writing 8 bytes ")));
    EXPECT_TRUE(unopened.bad());

    // From here on errors are logged and the call returns, so open and the object get through on
    // the failed stream and the object is still counted.
    const vyr::test::ErrorsDoNotThrow goOn;
    vyr::test::LogCapture log;
    archive.write(node, STORE_NULL);
    EXPECT_EQ(log.take(), "Invalid storage mode\n");
    archive.open("", 0, 0, 0, 0);
    archive.writeObjectByRef(&node);
    EXPECT_EQ(archive.getNumObjectsWritten(), 1);
}

TEST(BinaryArchive, AStreamThatCannotBeReadIsRefused) {
    // Linux opens a folder like a file but fails to read it, which sets the bad state, unlike a
    // plain end of file.
    std::ifstream folder("/");
    EXPECT_THAT(refusal([&] { InputArchive(folder).open(); }), HasSubstr("Error occurred while reading 1 bytes"));
    EXPECT_TRUE(folder.bad());
}

} // namespace
} // namespace vyrStream::test
