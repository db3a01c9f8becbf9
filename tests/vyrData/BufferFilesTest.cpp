/*
 * Exercises buffers declared in XML and the dump files that carry their rows from a snapshot to a
 * later load. The fixture builds one scene from a description; the dump tests fill its buffers
 * through their CPU copies, write a snapshot, change the rows and apply a document to get them
 * back. Dumps live in a folder named "buffers" beside the document, so both are kept in the
 * fixture's temporary folder. Unreadable dumps, paths that leave that folder and failed writes are
 * tried as well.
 */
#include <vyr/object/Object.h>
#include <vyrData/Buffer.h>
#include <vyrData/format/AbstractFormat.h>

#include "support/Descriptions.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace vyrData {
namespace {

using testing::HasSubstr;
using vyr::ref_ptr;
using vyr::VyrString;
using vyr::test::failureOf;

using Bytes = std::vector<unsigned char>;

// The update comes first so that the CPU copy holds the current rows before its pointer is read.
// The bytes are copied out, so a result taken earlier stays unchanged when the buffer is refilled
// or resized.
Bytes rowsOf(Buffer& buffer) {
    CpuBuffer* cpu = buffer.getCpuBuffer();
    cpu->update();
    const auto* first = static_cast<const unsigned char*>(cpu->ptr());
    return Bytes(first, first + buffer.size() * buffer.getFormat()->getSize());
}

/// Gives every byte of the rows a value of its own, from `seed` on.
void fill(Buffer& buffer, unsigned seed) {
    CpuBuffer* cpu = buffer.getCpuBuffer();
    cpu->update();
    auto* bytes = static_cast<unsigned char*>(cpu->ptr());
    // The cast wraps at 256: seed 7 over 256 one-byte rows gives 7 to 255 and then 0 to 6. Only
    // number formats may be filled this way, since raw bytes would overwrite the string objects in
    // a String row.
    for (std::size_t i = 0; i < buffer.size() * buffer.getFormat()->getSize(); ++i)
        bytes[i] = static_cast<unsigned char>(seed + i);
    cpu->commit();
}

class BufferFiles : public vyr::test::DescriptionTest {
protected:
    // m_scene is declared before m_buffers, so it is assigned in the body; a member initializer
    // would read the description before it was constructed.
    BufferFiles() { m_scene = loadChildren(m_buffers); }

    Buffer& buffer(const char* name) { return dynamic_cast<Buffer&>(*m_scene->getObject(name)); }

    /// Writes the scene's snapshot to a document in the temporary folder, and returns the document's path.
    std::string snapshot(const std::string& name = "snapshot.xml") {
        vyr::TiXmlDocument document;
        m_scene->snapshot(&document, m_folder.path());
        const std::string path = m_folder.path() + "/" + name;
        EXPECT_TRUE(document.SaveFile(path.c_str()));
        return path;
    }

    /// Applies a document, as loading it into the tree does.
    void apply(const std::string& path) {
        vyr::TiXmlDocument document = vyr::Object::openDocument(path);
        m_scene->configure(document.RootElement());
    }

    // A row of p takes 16 bytes, bytes has one row for each possible byte value, words holds
    // strings, which cannot be dumped, and none has a format but no rows. The tests rely on this
    // order when they walk the written document.
    const std::string m_buffers = "<Buffer name='p' type='Vec3' format='32bit' numElements='4'/>\n"
                                  "<Buffer name='bytes' type='UInt:8bit' numElements='256'/>\n"
                                  "<Buffer name='words' type='String' numElements='2'/>\n"
                                  "<Buffer name='none' value='Real(1)'/>";
    ref_ptr<vyr::Component> m_scene;
    vyr::test::LogCapture m_log{vyr::Notify::NOTIFY_WARNING};
};

TEST_F(BufferFiles, AreDeclaredByNameFormatCountAndValues) {
    EXPECT_EQ(buffer("p").getFormat()->fullName(), "Vec3:32bit");
    EXPECT_EQ(buffer("p").size(), 4);
    EXPECT_EQ(buffer("none").getFormat()->fullName(), "Real:64bit");
    EXPECT_EQ(buffer("none").size(), 0);

    const ref_ptr<vyr::Component> more = loadChildren("<Value name='n' value='UInt(7)'/>\n"
                                                      "<Buffer name='q' type='Real'>\n"
                                                      "  <Value instance='numElements' bind='@n'/>\n"
                                                      "  <Value instance='capacity' value='UInt(20)'/>\n"
                                                      "</Buffer>");
    auto& q = dynamic_cast<Buffer&>(*more->getObject("q"));
    EXPECT_EQ(q.size(), 7);
    EXPECT_EQ(q.capacity(), 20);

    EXPECT_THAT(failureOf([&] { loadChildren("<Buffer type='Real'/>"); }), HasSubstr("Buffer does not have a name"));
    // The count -1 turns into 2^64 - 1 as an unsigned 64-bit number, which is the row count the
    // message prints.
    EXPECT_THAT(failureOf([&] { loadChildren("<Buffer name='b' type='Real' numElements='-1'/>"); }),
                HasSubstr("b: Can not hold 18446744073709551615 rows of 8 bytes"));
    for (const char* instance : {"instance='size'", ""}) {
        EXPECT_THAT(failureOf([&] {
                        loadChildren("<Buffer name='q' type='Real'><Value " + std::string(instance) + "/></Buffer>");
                    }),
                    HasSubstr(std::string("q: Unknown value instance '") + (*instance ? "size'" : "'")));
    }
}

TEST_F(BufferFiles, RestoreTheSameBytesFromASnapshot) {
    fill(buffer("p"), 1);
    fill(buffer("bytes"), 0);
    const Bytes p = rowsOf(buffer("p"));
    const Bytes bytes = rowsOf(buffer("bytes"));
    const std::string document = snapshot();

    EXPECT_THAT(m_log.take(), HasSubstr("The rows of String hold addresses, so the snapshot leaves them out"));
    vyr::TiXmlDocument written = vyr::Object::openDocument(document);
    const vyr::TiXmlElement* element = written.RootElement()->FirstChildElement("Buffer");
    std::string attributes;
    // Joins the attributes in document order, so the comparison below also fails for an extra,
    // missing or moved one.
    for (const vyr::TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + " ";
    const std::string data = buffer("p").getPath() + ".vyrBuffer";
    EXPECT_EQ(attributes, "instance=p type=Vec3 format=32bit numElements=4 data=" + data + " ");
    // 4 rows of 16 bytes make 64, so the dump holds the rows alone, with no header.
    EXPECT_EQ(m_folder.read("buffers/" + data).size(), 4 * 16);
    EXPECT_EQ(written.RootElement()->LastChild()->ToElement()->Attribute("instance"), std::string("none"));
    EXPECT_EQ(written.RootElement()->LastChild()->PreviousSibling()->ToElement()->Attribute("data"), nullptr)
        << "no rows of strings";

    // Shrinking first means that applying the document has to bring back the row count as well as
    // the bytes.
    buffer("p").resize(1, true);
    fill(buffer("p"), 99);
    fill(buffer("bytes"), 7);
    apply(document);
    EXPECT_EQ(buffer("p").size(), 4);
    EXPECT_EQ(rowsOf(buffer("p")), p);
    EXPECT_EQ(rowsOf(buffer("bytes")), bytes) << "every byte value, line ends and end-of-file marks too";
    EXPECT_EQ(m_log.take(), "");
}

TEST_F(BufferFiles, ReadOnlyAsManyRowsAsTheBufferHas) {
    fill(buffer("bytes"), 0);
    const std::string document = snapshot();
    m_folder.write("short.xml", "<Component instance='scene'><Buffer instance='bytes' numElements='3' data='" +
                                    buffer("bytes").getPath() + ".vyrBuffer'/></Component>");
    fill(buffer("bytes"), 50);
    apply(m_folder.path() + "/short.xml");
    EXPECT_EQ(rowsOf(buffer("bytes")), (Bytes{0, 1, 2}));

    // A description finds its dumps beside itself.
    m_folder.write("plugins/buffers/two.vyrBuffer", "\x1a\r\n");
    // The file has three bytes but the buffer two rows, so the newline is left unread.
    const ref_ptr<vyr::Component> loaded =
        loadChildren("<Buffer name='two' type='UInt:8bit' numElements='2' data='two.vyrBuffer'/>");
    EXPECT_EQ(rowsOf(dynamic_cast<Buffer&>(*loaded->getObject("two"))), (Bytes{0x1a, '\r'}));
}

TEST_F(BufferFiles, LeaveTheRowsAsTheyWereWhenADumpCannotBeRead) {
    buffer("p").resize(2, true);
    fill(buffer("p"), 5);
    const Bytes before = rowsOf(buffer("p"));
    // Two rows of p need 32 bytes, so this dump is one byte short. The one outside the folder has
    // exactly 32, which leaves its place as the only reason to refuse it.
    m_folder.write("buffers/short.vyrBuffer", std::string(31, 'x'));
    m_folder.write("buffers/words.vyrBuffer", std::string(64, 'x'));
    m_folder.write("outside.vyrBuffer", std::string(32, 'x'));
    const std::pair<std::string, std::string> cases[] = {
        {"instance='p' data='missing.vyrBuffer'", "Can not read 2 rows of 16 bytes from the dump"},
        {"instance='p' data='short.vyrBuffer'", "Can not read 2 rows of 16 bytes from the dump"},
        {"instance='words' data='words.vyrBuffer'", "hold addresses, and can not be read from the dump"},
        {"instance='p' data='../outside.vyrBuffer'", "is not inside the folder 'buffers'"},
        {"instance='p' data='a/../../outside.vyrBuffer'", "is not inside the folder 'buffers'"},
        {"instance='p' data='/etc/hostname'", "is not inside the folder 'buffers'"},
        {"instance='p' data='\\etc\\hostname'", "is not inside the folder 'buffers'"},
    };
    for (const auto& [attributes, message] : cases) {
        m_folder.write("bad.xml", "<Component instance='scene'><Buffer " + attributes + "/></Component>");
        EXPECT_THAT(failureOf([&] { apply(m_folder.path() + "/bad.xml"); }), HasSubstr(message)) << attributes;
        EXPECT_EQ(rowsOf(buffer("p")), before) << attributes;

        const vyr::test::ErrorsDoNotThrow errorsDoNotThrow;
        // The message tells the cases apart: those with a path outside the folder are tried only
        // above, where the error throws. The others run again and must return with the rows
        // untouched.
        if (message.find("not inside") == std::string::npos)
            apply(m_folder.path() + "/bad.xml");
        EXPECT_EQ(rowsOf(buffer("p")), before) << attributes;
    }
}

TEST_F(BufferFiles, ReportADumpThatCannotBeWritten) {
    vyr::TiXmlDocument document;
    // The dump's name is built from the buffer's path, so a name with enough steps upwards would
    // place the file outside the folder.
    buffer("p").setName("x/../../p");
    EXPECT_THAT(failureOf([&] { m_scene->snapshot(&document, m_folder.path()); }),
                HasSubstr("The name of its dump would lead out of the folder 'buffers'"));
    buffer("p").setName("p");

    m_folder.write("buffers", "a file where the folder should be");
    EXPECT_THAT(failureOf([&] { m_scene->snapshot(&document, m_folder.path()); }), HasSubstr("Can not write its dump"));

    const vyr::test::ErrorsDoNotThrow errorsDoNotThrow;
    // A fresh document keeps anything left by the two failed snapshots out of the search below. p
    // and bytes both need a dump and fail; words writes none, so it becomes the first Buffer
    // element.
    vyr::TiXmlDocument rest;
    m_scene->snapshot(&rest, m_folder.path());
    EXPECT_EQ(rest.RootElement()->FirstChildElement("Buffer")->Attribute("instance"), std::string("words"))
        << "the buffers whose dumps failed are left out";
    EXPECT_THAT(m_log.take(), HasSubstr("Can not write its dump"));
}

TEST_F(BufferFiles, TakeADocumentWithoutAFolderFromTheCurrentOne) {
    fill(buffer("p"), 3);
    const Bytes p = rowsOf(buffer("p"));
    snapshot();
    fill(buffer("p"), 0);

    std::vector<char> previous(4096);
    ASSERT_TRUE(getcwd(previous.data(), previous.size()));
    ASSERT_EQ(chdir(m_folder.path().c_str()), 0);
    // Catching the failure here lets the next line restore the working directory even when apply
    // throws; otherwise later tests in this process would start in the temporary folder.
    EXPECT_EQ(failureOf([&] { apply("snapshot.xml"); }), "");
    ASSERT_EQ(chdir(previous.data()), 0);
    EXPECT_EQ(rowsOf(buffer("p")), p);
}

} // namespace
} // namespace vyrData
