/*
 * Checks how type names are turned into C++ names and lists of headers, from a type map file and
 * an optional prefix file that the tests write to a temporary folder. Each test hands its body to
 * run(), which goes to a fresh process, points the environment at the folder and opens a document
 * before it calls the body. A body writes its files before it asks for names, because the first
 * map that loads stays in use for the rest of the process. Queries that should throw are wrapped
 * in callables for the matcher.
 */
#include <vyr/object/Object.h>
#include <vyrData/format/TypeMap.h>
#include <vyrIO/Environment.h>

#include "support/ChildProcess.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "vyrData/format/Conversions.h"

#include <vector>

namespace vyrData::test {
namespace {

using testing::ElementsAreArray;
using testing::HasSubstr;
using vyrIO::Environment;

// The later entry for Real wins, so the tests expect RealType and not Replaced. The text has no
// line break, so whatever a test appends after one stands on row 2.
const std::string ENTRIES = "<Type abstract='Real' implementation='Replaced' include='Replaced.h'/>"
                            "<Type abstract='Real' implementation='RealType' include='types/Real.h'/>"
                            "<Type abstract='Bool' implementation='bool'/> <Other/>";

class TypeMapTest : public testing::Test {
protected:
    /// A process reads the map only once, so each test needs its own.
    void run(const std::function<void()>& body, const std::string& errorOutput = "") {
        // An empty errorOutput accepts whatever the process prints, since every string contains
        // the empty one.
        vyr::test::inFreshProcess(
            [&] {
                Environment::instance()->getFilePath(Environment::FILE).setFilePath(folder.path() + "/data");
                Environment::instance()->getFilePath(Environment::COMPONENT_DEV).setFilePath(folder.path() + "/dev");
                // The line break puts the Kernel element on row 2, the row that the error for an
                // unknown name reports.
                document = vyr::Object::openDocument(folder.write("dev/physics/Step.vyrKernel", "\n<Kernel/>"));
                body();
            },
            HasSubstr(errorOutput));
    }

    std::string writeMap(const std::string& text = ENTRIES) const { return folder.write("data/TypeMap.xml", text); }
    std::string writePrefix(const std::string& text) const { return folder.write("dev/includePrefix.xml", text); }

    // Captures copies, so the callable outlives its arguments; the lookup runs only when the
    // callable is called. The element itself stays with the document.
    static auto naming(const VyrString& name, vyr::TiXmlElement* element = nullptr) {
        return [=] { return getTypeImplementationName(name, element); };
    }

    const vyr::test::TempFolder folder;
    vyr::TiXmlDocument document;
};

TEST_F(TypeMapTest, GivesTheNameAndItsHeadersFromTheOutsideIn) {
    run([&] {
        writeMap();
        // Headers come from the outer type inwards and without repeats: Vector<Vector<Real>> gives
        // vyr/Vector.h once, then types/Real.h. In physics.BodyPtr the dot becomes a namespace in
        // the name and a folder in the header.
        const std::tuple<const char*, const char*, std::vector<VyrString>> cases[] = {
            {"Real", "RealType", {"types/Real.h"}},
            {"Bool", "bool", {}},
            {"EntityPtr", "vyrData::EntityPtr", {}},
            {"physics.BodyPtr", "vyr::physics::BodyPtr", {"physics/BodyEntity.h"}},
            {"Vector<Vector<Real>>",
             "vyrData::Vector< vyrData::Vector< RealType > >",
             {"vyr/Vector.h", "types/Real.h"}},
            {"Scalar<Array<BodyPtr>>",
             "vyrData::Scalar< vyrData::Array< vyr::BodyPtr > >",
             {"vyrData/Scalar.h", "vyrData/Array.h", "BodyEntity.h"}}};
        for (const auto& [name, implementation, headers] : cases) {
            vyr::SetVector<VyrString> includes;
            EXPECT_EQ(getTypeImplementationName(name, document.RootElement(), &includes), implementation);
            EXPECT_THAT(includes, ElementsAreArray(headers)) << name;
            EXPECT_EQ(getTypeImplementationName(name), implementation);
        }
    });
}

TEST_F(TypeMapTest, PutsThePrefixBeforeTheHeadersOfEntitiesAlone) {
    run([&] {
        writeMap();
        // The first prefix element counts: the entity's header comes out under gen, and neither
        // the element before it nor the second prefix matters.
        writePrefix("<other/><prefix>gen</prefix><prefix>second</prefix>");
        vyr::SetVector<VyrString> includes;
        // One set gathers the headers of all three names. Vector<Bool> adds nothing, as
        // vyr/Vector.h is already there and Bool has no header.
        for (const char* name : {"Vector<physics.BodyPtr>", "Real", "Vector<Bool>"})
            EXPECT_NE(getTypeImplementationName(name, document.RootElement(), &includes), "");
        EXPECT_THAT(includes, testing::ElementsAre("vyr/Vector.h", "gen/physics/BodyEntity.h", "types/Real.h"));
    });
}

TEST_F(TypeMapTest, ReportsNamesThatItCannotMap) {
    run([&] {
        writeMap();
        const std::string unknown = "No registered type with name 'Colour' (Add entry to 'TypeMap.xml')\n";
        EXPECT_THAT(naming("Array<Colour>", document.RootElement()), throwsWith(unknown + ". Error at row 2"));
        EXPECT_THAT(naming("Vector<Real", document.RootElement()), throwsWith("Invalid Vector<T> type declaration"));
        // Two brackets open and only one closes; the message names the inner Scalar, not the outer
        // Vector.
        EXPECT_THAT(naming("Vector<Scalar<>"), throwsWith("Invalid Scalar<T> type declaration"));

        vyr::test::LogCapture log(vyr::Notify::NOTIFY_WARNING);
        // With no element given, the unknown name yields an empty result and a warning with the
        // same text instead of an exception.
        EXPECT_EQ(getTypeImplementationName("Colour"), "");
        EXPECT_EQ(log.take(), unknown);
    });
}

TEST_F(TypeMapTest, TakesContainersThatNestToAnyDepth) {
    run([&] {
        writeMap();
        // Handling this many levels with one nested call for each would be likely to exhaust the
        // stack.
        constexpr std::size_t DEPTH = 100'000;
        std::string name;
        for (std::size_t i = 0; i < DEPTH; ++i)
            name += "Array<";
        EXPECT_THAT(getTypeImplementationName(name + "Bool" + std::string(DEPTH, '>')), HasSubstr("< bool > >"));
    });
}

TEST_F(TypeMapTest, KeepsNothingOfAFaultyFileAndTriesAgainUntilOneIsRead) {
    run([&] {
        EXPECT_THAT(naming("Real"), throwsWith("TypeMap: Could not load TypeMap.xml (full file path: ''). Error on"));

        // The entries before the fault are well formed, so the empty name below shows that none of
        // them was kept.
        const std::string path = writeMap(ENTRIES + "\n<Type></Other>");
        EXPECT_THAT(naming("Real"), throwsWith("(full file path: '" + path + "'). Error on row 2: "));
        {
            const vyr::test::ErrorsDoNotThrow goOn;
            EXPECT_EQ(getTypeImplementationName("Real"), "");
        }
        // An entry needs both attributes; each of these lacks one and is reported with its row and
        // file.
        for (const char* entry : {"\n<Type abstract='Int'/>", "\n<Type implementation='int'/>"}) {
            writeMap(ENTRIES + entry);
            EXPECT_THAT(naming("Real"), throwsWith("] XML error at row 2\nFile: " + path));
        }

        writeMap();
        EXPECT_EQ(getTypeImplementationName("Real"), "RealType");
        // A map has been read by now, so the changed file has no effect on Real.
        writeMap("<Type abstract='Real' implementation='Later'/>");
        EXPECT_EQ(getTypeImplementationName("Real"), "RealType");
    });
}

TEST_F(TypeMapTest, RefusesAPrefixFileThatGivesNoPrefix) {
    // Expected twice: as the text of the exception and in the output of the process.
    const std::string malformed = "vyr::getIncludePrefix: Could not load xml file '" + folder.path() +
                                  "/dev/includePrefix.xml'. Error on row 2: ";
    run(
        [&] {
            const vyr::test::ErrorsDoNotThrow stillThrows;
            const auto readPrefix = [&] { return getIncludePrefix(folder.path() + "/dev"); };
            // A missing file is no error and just gives an empty prefix, unlike the files below,
            // which exist but yield none.
            EXPECT_EQ(readPrefix(), "");

            writePrefix("\n<prefix>gen</other>");
            EXPECT_THAT(readPrefix, throwsWith(malformed));
            writePrefix("\n<prefix/>");
            EXPECT_THAT(readPrefix, throwsWith("] XML error at row 2"));
            const std::string path = writePrefix("<other/>");
            EXPECT_THAT(readPrefix, throwsWith("File: " + path));
        },
        malformed);
}

} // namespace
} // namespace vyrData::test
