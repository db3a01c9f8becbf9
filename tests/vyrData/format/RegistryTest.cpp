/*
 * Covers how types and formats are made, numbered, found and taken down again. Lookups go by
 * number, by element type, by name or by the attributes of an XML element, and container types
 * such as "Bag<Real>" come into being when they are first looked up. The registry is shared by all
 * tests in the process and only grows, so the tests count from whatever is already there instead
 * of expecting fixed numbers. Only the shutdown test needs a process of its own, because it
 * watches the registry disappear.
 */
#include <vyr/Singleton.h>
#include <vyr/device/DeviceGroup.h>
#include <vyr/object/Model.h>
#include <vyr/object/XmlError.h>
#include <vyr/value/AbstractValue.h>
#include <vyrData/format/Format.h>

#include "support/ChildProcess.h"
#include "support/LogCapture.h"
#include "support/Threads.h"
#include "vyrData/format/Conversions.h"

#include <iostream>
#include <vector>

namespace vyrData::test {
namespace {

using testing::Each;

// Counts its living objects, which lets the shutdown test see whether the registry has destroyed
// the formats it made.
class BagFormat : public Format<std::vector<int>> {
public:
    explicit BagFormat(const VyrString& typeName) : Format(typeName, "default", nullptr, true) { ++s_numAlive; }
    ~BagFormat() override { --s_numAlive; }

    static inline int s_numAlive = 0;
};

// Several tests call this in one process, so registering the kind again must be harmless. The
// function receives the whole name, such as "Bag<Real:32bit>", and the registry takes ownership of
// the format it returns.
void registerBags() {
    detail::registerContainerKind("Bag", [](const VyrString& name) -> AbstractFormat* { return new BagFormat(name); });
}

// Since numbers are given out without gaps, the count is also the number that the next new type
// will get.
std::uint64_t countTypes() {
    std::uint64_t count = 0;
    while (getType(count))
        ++count;
    return count;
}

TEST(TypeRegistry, NumbersItsTypesInTheOrderTheyAreMade) {
    const std::uint64_t count = countTypes();
    // The count makes the name unused even when the test is repeated in one process: with 40 types
    // it is "Fresh40", and the new type must get number 40.
    const VyrString name = "Fresh" + std::to_string(count);
    EXPECT_EQ(getType(name), nullptr);
    // Looking up an unknown plain name must not create a type.
    EXPECT_EQ(countTypes(), count);

    std::vector<const AbstractType*> types(8);
    vyr::test::onLibraryThreads(8, [&](int index) { types[index] = getOrCreateType(name); });
    // Eight threads asked for the name, but only one type may result, with the number foretold
    // above. The check past the end, further down, rules out a second one.
    ASSERT_THAT(types, Each(getType(count)));
    EXPECT_EQ(types[0]->getModel()->getName(), "Type");
    EXPECT_EQ(types[0]->getDefaultFormat(), nullptr);
    EXPECT_TRUE(types[0]->getFormats().empty());

    for (std::uint64_t id = 0; id <= count; ++id)
        EXPECT_EQ(getType(getType(id)->getName().str())->getId(), id);
    EXPECT_EQ(getType(count + 1), nullptr);
}

// The C++ type decides on both type and width. The last line asks the type that has double
// elements for a format with int elements, which it does not have.
TEST(TypeRegistry, FindsFormatsByTheirElements) {
    EXPECT_EQ(getFormat<float>(), requireFormat("Real:32bit"));
    EXPECT_EQ(getFormat<std::uint64_t>(), requireFormat("UInt:64bit"));
    EXPECT_EQ(getFormat<bool>(), requireFormat("Bool:8bit"));
    EXPECT_EQ(getFormat<void*>(), requireFormat("Pointer:64bit"));
    EXPECT_EQ(getFormat<VyrString>(), requireFormat("String:default"));
    EXPECT_EQ(getFormat<vyr::Vec3f>(), requireFormat("Vec3:32bit"));
    EXPECT_EQ(getFormat<vyr::Vec2T<int>>(), requireFormat("Vec2i:32bit"));
    EXPECT_EQ(getFormat<vyr::Vec4u>(), requireFormat("Vec4u:64bit"));
    EXPECT_EQ(getFormat<vyr::AffineMatrix4x4f>(), requireFormat("AffineMatrix4x4:32bit"));
    EXPECT_EQ(getType<double>()->getFormat<int>(), nullptr);
}

// A bare type name and ":default" both lead to the default format, whatever that is called. An
// empty format name after the colon finds nothing here, although the XML lookup below accepts
// "Real:".
TEST(TypeRegistry, FindsFormatsByName) {
    for (const char* name : {"Real", "Real:64bit", "Real:default"})
        EXPECT_EQ(requireFormat(name)->fullName(), "Real:64bit");
    for (const char* name : {"Real:16bit", "Real:", "Real:64bit:", "Nothing", "Nothing:64bit", ""})
        EXPECT_EQ(getFormat(name), nullptr) << name;
}

TEST(TypeRegistry, MakesAContainerTypeOnceForEachName) {
    registerBags();
    std::vector<const AbstractFormat*> formats(8);
    vyr::test::onLibraryThreads(8, [&](int index) { formats[index] = getFormat("Bag<Real:32bit>"); });
    ASSERT_THAT(formats, Each(getType("Bag<Real:32bit>")->getDefaultFormat()));
    EXPECT_EQ(formats[0]->fullName(), "Bag<Real:32bit>");
    // The kind's function does not look at the name between the brackets, and another name makes
    // another type.
    EXPECT_NE(requireFormat("Bag<Anything>"), formats[0]);
}

// The failure must undo itself fully: the number of types stays as it was, and the registry can
// still be used by other threads.
TEST(TypeRegistry, RefusesAnUnknownContainerAndLeavesNoTypeBehind) {
    const vyr::test::ErrorsDoNotThrow stillThrows;
    const std::uint64_t count = countTypes();
    EXPECT_THAT([] { return getType("Map<Real>"); },
                testing::ThrowsMessage<std::runtime_error>(testing::StrEq("Unsupported container type Map")));

    // Another thread would wait for ever if the lock were still held.
    vyr::test::onLibraryThreads(1, [&](int) { EXPECT_EQ(countTypes(), count); });
}

/// Writes what is left of the registry when its turn comes.
class Witness : public vyr::Singleton {
public:
    using Singleton::Singleton;

    // Runs during shutdown, after main work is done, so it reports through the error stream, which
    // the parent process compares.
    void shutdown() override {
        std::cerr << (getType("Real") ? "types, " : "no types, ") << BagFormat::s_numAlive << ';';
    }
    [[nodiscard]] std::string getClassName() const override { return "Witness"; }
};

// The two numbers place one witness before the registry in the order of shutdown and one after it.
// The first still finds the types and one bag, the second finds neither.
TEST(TypeRegistry, GoesDownInItsTurnWithTheFormatsThatItMade) {
    vyr::test::inFreshProcess(
        [] {
            registerBags();
            // Asking for default values creates them, so the shutdown also has to deal with values
            // that exist.
            EXPECT_TRUE(requireFormat("Bag<Real>")->getDefaultValue());
            EXPECT_TRUE(requireFormat("String")->getDefaultValue());
            new Witness(9991);
            new Witness(9989);
        },
        testing::Eq("types, 1;no types, 0;"));
}

// Sets up the two special cases of the lookup: a type without any format, and a device that
// prefers "32bit" for "Real" and has no preference for other types.
class FormatFromXml : public testing::Test {
protected:
    FormatFromXml() {
        registerBags();
        getOrCreateType("Formless");
        device->setTypeFormat("Real", "32bit");
    }

    // Wraps the attributes in one element and gives the full name of the format found, or "null"
    // if there is none. Errors pass through to the caller.
    static VyrString lookUp(const std::string& attributes, vyr::Device* onDevice = nullptr) {
        vyr::TiXmlDocument document;
        document.Parse(("<Value " + attributes + "/>").c_str());
        const AbstractFormat* format = getFormat(document.RootElement(), onDevice);
        return format ? format->fullName() : "null";
    }

    const vyr::ref_ptr<vyr::Device> device = new vyr::DeviceGroup("narrow", nullptr);
};

TEST_F(FormatFromXml, TakesTheNamedFormatAndElseTheDevicesOrTheDefault) {
    // Each case gives the attributes and the result without and with the device. An explicit
    // format beats the device's, the device's beats the default, and a type attribute beats the
    // type named in the value. An unknown type in a value gives null and no error. The colon
    // inside the brackets of the last case belongs to the type name, and the container ignores the
    // text format asked for.
    const std::array<const char*, 3> cases[] = {
        {"type='Real'", "Real:64bit", "Real:32bit"},
        {"type='Real:'", "Real:64bit", "Real:32bit"},
        {"type='Real' format=''", "Real:64bit", "Real:32bit"},
        {"type='Real' format='ascii'", "Real:ascii", "Real:ascii"},
        {"type='Real:64bit' value='Int(1)'", "Real:64bit", "Real:64bit"},
        {"value='Real(2)'", "Real:64bit", "Real:32bit"},
        {"value='Vec3(1, 2, 3)'", "Vec3:64bit", "Vec3:64bit"},
        {"value='Vec3(1)' format='32bit'", "Vec3:32bit", "Vec3:32bit"},
        {"value='Nothing(1)'", "null", "null"},
        {"type='Bag&lt;Real:32bit>' format='ascii'", "Bag<Real:32bit>", "Bag<Real:32bit>"}};
    for (const auto& [attributes, withoutDevice, withDevice] : cases) {
        EXPECT_EQ(lookUp(attributes), withoutDevice) << attributes;
        EXPECT_EQ(lookUp(attributes, device), withDevice) << attributes;
    }
}

TEST_F(FormatFromXml, RefusesWhatNamesNoFormat) {
    // An unknown type is an error here, unlike in a value. The last message ends in a colon
    // because the format name after it is empty.
    const std::pair<const char*, std::string> cases[] = {
        {"", "Must specify a type!"},
        {"value='3.5'", "Must specify a type!"},
        {"type='Nothing:32bit'", "No type named 'Nothing'"},
        {"type='Real:32bit' format='32bit'", "Can not have both type:format declaration and separate format attribute"},
        {"type='Real' format='16bit'", "No format named 'Real:16bit'"},
        {"type='Formless'", "No format named 'Formless:'"}};
    for (const auto& [attributes, message] : cases) {
        EXPECT_THAT([text = attributes] { lookUp(text); },
                    testing::ThrowsMessage<vyr::XmlError>(testing::HasSubstr(message + ". Error at row 1")));
    }
}

} // namespace
} // namespace vyrData::test
