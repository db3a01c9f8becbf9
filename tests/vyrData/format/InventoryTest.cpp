/*
 * Holds a full list of the formats and transformers that the library registers and compares it
 * with what a fresh process really has, in both directions, so that an addition fails as surely as
 * a loss. Whoever adds or removes a format or a conversion has to change the lists here. The
 * expected formats and pairs are built from small helpers that multiply types by widths. A last
 * test then runs each registered transformer between different formats on varied elements, once as
 * a run and once element by element, and demands equal results.
 */
#include <vyr/Barrier.h>
#include <vyr/Block.h>
#include <vyr/Condition.h>
#include <vyr/math/Bound.h>
#include <vyr/math/Line.h>
#include <vyr/math/Plane.h>
#include <vyr/math/SPDMatrix3x3.h>
#include <vyr/scheduler/JobKinds.h>
#include <vyrData/Array.h>
#include <vyrData/entity/ArrayAllocator.h>
#include <vyrData/entity/EntityPtr.h>
#include <vyrData/format/ByteSwap.h>

#include "support/ChildProcess.h"
#include "vyrData/format/Conversions.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>

// These tests run in a process of their own, where no other test has registered anything.
namespace vyrData::test {
namespace {

using namespace vyr;
using std::int32_t;
using std::int64_t;
using std::string;
using std::uint32_t;
using std::uint64_t;
using testing::IsEmpty;
using vyr::test::inFreshProcess;

using Names = std::vector<string>;

// What expectTraits compares for one format. A size of 0 also means that the format has no
// transformer to itself, as for "Auto" and "Void".
struct Traits {
    string implementation;
    std::size_t size;
    bool isPlain;
    TransformerFunction swap;
};

// The size is written out by the caller rather than taken from T, so a change in the layout of T
// shows up as a failure.
template <typename T>
Traits plain(std::size_t size, TransformerFunction swap = nullptr) {
    return {typeid(T).name(), size, true, swap};
}

template <typename T>
Traits object() {
    return {typeid(T).name(), sizeof(T), false, nullptr};
}

// Keyed by full name, in which a format called "default" is left out: "Job", not "Job:default".
class ExpectedFormats : public std::map<string, Traits> {
public:
    ExpectedFormats() {
        emplace("Auto", Traits{"", 0, false, nullptr});
        emplace("Void", Traits{"void", 0, false, nullptr});
        emplace("String", object<VyrString>());
        emplace("Name", plain<Name>(8));
        emplace("Pointer:64bit", plain<void*>(8, Swap64Function));
        emplace("ObjectPointer:64bit", plain<Object*>(8, Swap64Function));
        emplace("Job", object<Job>());
        emplace("RangeJob", object<RangeJob>());
        emplace("JobGroup", object<JobGroup>());
        emplace("TaskJob", object<TaskJob>());
        emplace("EntityPtr", plain<EntityPtr>(16));
        emplace("EntityPtr:IndexOnly", plain<uint32_t>(4));
        emplace("EntityPtr:ascii", object<VyrString>());
        emplace("Mutex", object<Mutex>());
        emplace("Condition", object<Condition>());
        emplace("Block", object<Block>());
        emplace("Barrier", object<Barrier>());
        emplace("Bool:8bit", plain<bool>(1, Swap8Function));
        emplace("Int:8bit", plain<signed char>(1, Swap8Function));
        emplace("Int:16bit", plain<short>(2, Swap16Function));
        emplace("UInt:8bit", plain<unsigned char>(1, Swap8Function));
        emplace("UInt:16bit", plain<unsigned short>(2, Swap16Function));
        emplace("SPDMatrix3x3", plain<SPDMatrix3x3>(48));
        // The implementation is named after the int instantiation although the elements are Real.
        emplace("Vector<Real>", object<Vector<int, ArrayAllocator::Proxy>>());
        emplace("Array<Real>", plain<Array<int>>(sizeof(Array<int>)));
        for (const char* name : {"String:ascii", "Name:ascii", "Pointer:ascii", "ObjectPointer:ascii", "Bool:ascii",
                                 "SPDMatrix3x3:ascii", "Real:Octave", "Vec3:Octave"})
            emplace(name, object<VyrString>());

        // The suffix goes to the vectors and bounds but not to the scalar: this gives "Real:32bit"
        // and "Vec2:32bit", the next line "Int:32bit" and "Vec2i:32bit".
        addFamily<float, double>("Real", "");
        addFamily<int32_t, int64_t>("Int", "i");
        addFamily<uint32_t, uint64_t>("UInt", "u");
        addWidths<Linef, Line>("Line", 32, Swap8x32Function, Swap8x64Function);
        addWidths<Planef, Plane>("Plane", 16, Swap4x32Function, Swap4x64Function);
        // Matrices have no swap function, so swapByteOrder leaves their targets untouched.
        addWidths<Matrix3x3f, Matrix3x3>("Matrix3x3", 48, nullptr, nullptr);
        addWidths<Matrix4x4f, Matrix4x4>("Matrix4x4", 64, nullptr, nullptr);
        addWidths<AffineMatrix4x4f, AffineMatrix4x4>("AffineMatrix4x4", 64, nullptr, nullptr);
    }

private:
    // Adds three formats for a type. The wide one is taken to be exactly twice the size of the
    // narrow one, such as 32 and 64 bytes for "Line", and the text one holds a VyrString.
    template <typename Narrow, typename Wide>
    void addWidths(const string& type, std::size_t size, TransformerFunction narrowSwap, TransformerFunction wideSwap) {
        emplace(type + ":32bit", plain<Narrow>(size, narrowSwap));
        emplace(type + ":64bit", plain<Wide>(2 * size, wideSwap));
        emplace(type + ":ascii", object<VyrString>());
    }

    template <typename N, typename W>
    void addFamily(const string& scalar, const string& suffix) {
        addWidths<N, W>(scalar, 4, Swap32Function, Swap64Function);
        addWidths<Vec2T<N>, Vec2T<W>>("Vec2" + suffix, 8, Swap2x32Function, Swap2x64Function);
        // A vector of three takes as much room as one of four, 16 bytes in the narrow format, so
        // the swap covers four words. "Bound3" below consists of two of these and therefore has 32
        // bytes and eight words.
        addWidths<Vec3T<N>, Vec3T<W>>("Vec3" + suffix, 16, Swap4x32Function, Swap4x64Function);
        addWidths<Vec4T<N>, Vec4T<W>>("Vec4" + suffix, 16, Swap4x32Function, Swap4x64Function);
        addWidths<BoundT<N>, BoundT<W>>("Bound1" + suffix, 8, Swap2x32Function, Swap2x64Function);
        addWidths<BoundT<Vec2T<N>>, BoundT<Vec2T<W>>>("Bound2" + suffix, 16, Swap4x32Function, Swap4x64Function);
        addWidths<BoundT<Vec3T<N>>, BoundT<Vec3T<W>>>("Bound3" + suffix, 32, Swap8x32Function, Swap8x64Function);
    }
};

// Joins each type with each format: {"Int", "UInt"} with the default widths gives "Int:32bit",
// "Int:64bit", "UInt:32bit" and "UInt:64bit".
Names formatsOf(const Names& types, const Names& formats = {"32bit", "64bit"}) {
    Names names;
    for (const string& type : types) {
        for (const string& format : formats)
            names.push_back(type + ':' + format);
    }
    return names;
}

/// Each as "target <- source".
class ExpectedPairs : public std::set<string> {
public:
    // The lists may overlap, since the set keeps a pair once. "Plane" stands in none of them, so
    // any conversion to or from it would be reported as one too many.
    ExpectedPairs() {
        among({"String", "String:ascii"});
        between({"Name"}, {"Name:ascii", "String"});
        among({"Pointer:64bit", "Pointer:ascii"});
        // One way only: an object pointer can be printed but not read back.
        into({"ObjectPointer:ascii"}, {"ObjectPointer:64bit"});
        into({"EntityPtr:IndexOnly", "EntityPtr:ascii"}, {"EntityPtr"});

        // Five formats of one type convert freely among themselves, which makes 5 * 4 = 20 pairs
        // for each of the two types.
        for (const string type : {"Int", "UInt"})
            among(formatsOf({type}, {"8bit", "16bit", "32bit", "64bit", "ascii"}));
        between({"Bool:8bit"}, {"Bool:ascii"});
        between({"Bool:8bit"}, formatsOf({"Int", "UInt"}));
        // Integers become reals, but there is no way back. Likewise the next line makes vectors
        // from single numbers, 6 targets times 6 sources, with no pair in the other direction.
        into(formatsOf({"Real"}), formatsOf({"Int", "UInt"}));
        into(formatsOf({"Vec2", "Vec3", "Vec4"}), formatsOf({"Int", "UInt", "Real"}));
        into({"Real:Octave"}, formatsOf({"Real"}));
        into({"Vec3:Octave"}, formatsOf({"Vec3"}));

        for (const string type : {"Real", "Vec2", "Vec2i", "Vec2u", "Vec3", "Vec3i", "Vec3u", "Vec4", "Vec4i", "Vec4u",
                                  "Line", "Bound3", "Bound1i", "Bound1u", "Matrix4x4", "AffineMatrix4x4"})
            among(formatsOf({type}, {"32bit", "64bit", "ascii"}));
        // Both widths convert to and from text, yet not into each other, unlike the types above.
        for (const string type : {"Bound1", "Bound2", "Bound2i", "Bound2u", "Bound3i", "Bound3u"})
            between({type + ":ascii"}, formatsOf({type}));

        among(formatsOf({"Matrix3x3"}));
        into({"Matrix3x3:ascii"}, formatsOf({"Matrix3x3"}));
        into({"SPDMatrix3x3:ascii"}, {"SPDMatrix3x3"});
        // These pairs exist only within one width: "Int:32bit <- UInt:32bit" is expected,
        // "Int:32bit <- UInt:64bit" is not.
        for (const string width : {"32bit", "64bit"}) {
            among(formatsOf({"Int", "UInt"}, {width}));
            between({"AffineMatrix4x4:" + width}, formatsOf({"Matrix3x3", "Matrix4x4"}, {width}));
        }
    }

private:
    // Adds each target with each source. A format paired with itself is skipped because
    // expectTraits looks at that case.
    void into(const Names& targets, const Names& sources) {
        for (const string& target : targets) {
            for (const string& source : sources) {
                if (target != source)
                    insert(target + " <- " + source);
            }
        }
    }

    void between(const Names& some, const Names& others) {
        into(some, others);
        into(others, some);
    }

    void among(const Names& formats) { into(formats, formats); }
};

// What is in the first set and not in the second. The algorithm needs both ranges sorted, which a
// std::set ensures.
Names without(const std::set<string>& some, const std::set<string>& others) {
    Names rest;
    std::set_difference(some.begin(), some.end(), others.begin(), others.end(), std::back_inserter(rest));
    return rest;
}

// Visits each ordered pair of different formats that has a transformer, so A from B and B from A
// count separately. The set of formats is fetched once, and formats made during the visits are not
// seen.
template <typename Visit>
void forEachPair(Visit visit) {
    const std::set<const AbstractFormat*> formats = allFormats();
    for (const AbstractFormat* target : formats) {
        for (const AbstractFormat* source : formats) {
            if (target != source && getTransformer(target, source))
                visit(target, source, target->fullName() + " <- " + source->fullName());
        }
    }
}

void expectTraits(const AbstractFormat* format, const Traits& traits) {
    EXPECT_EQ(format->getImplementationName(), traits.implementation);
    EXPECT_EQ(format->getSize(), traits.size);
    EXPECT_EQ(format->isPlain(), traits.isPlain);
    // Formats that are not plain all count as holding addresses. Of the plain ones, only these do.
    const std::set<string> plainAddresses = {"Name", "Pointer:64bit", "ObjectPointer:64bit", "Array<Real>",
                                             "EntityPtr"};
    EXPECT_EQ(format->holdsAddresses(), !traits.isPlain || plainAddresses.contains(format->fullName()));
    EXPECT_EQ(format->getByteSwapFunction(), traits.swap);
    EXPECT_EQ(getTransformer(format, format) != nullptr, traits.size != 0);

    // A type with several widths has the 64-bit one as its default. "Bool" has no such format and
    // uses its only binary one.
    const bool isDefault =
        format->getName() == "default" || format->getName() == "64bit" || format->fullName() == "Bool:8bit";
    EXPECT_EQ(format->getType()->getDefaultFormat() == format, isDefault);
}

TEST(Inventory, HasTheseFormatsAndNoOther) {
    inFreshProcess([] {
        // Containers are made when they are first asked for.
        for (const char* container : {"Vector<Real>", "Array<Real>"})
            requireFormat(container);
        ExpectedFormats expected;
        for (const AbstractFormat* format : allFormats()) {
            SCOPED_TRACE(format->fullName());
            // Taking the entry out of the map means that whatever is left after the loop was
            // expected but not found.
            const auto entry = expected.extract(format->fullName());
            // Without an entry there are no traits to compare, so the first unknown format ends
            // the body.
            ASSERT_TRUE(entry);
            expectTraits(format, entry.mapped());
        }
        for (const auto& [name, traits] : expected)
            ADD_FAILURE() << name << " is missing";
        // Type numbers run from 0 without a gap, so the first null marks the end.
        for (std::uint64_t id = 0; getType(id); ++id)
            EXPECT_TRUE(getType(id)->getDefaultFormat()) << getType(id)->getName();
    });
}

// Two differences are taken, so a failure names the very pairs that are lacking or extra.
TEST(Inventory, HasThesePairsAndNoOther) {
    inFreshProcess([] {
        std::set<string> found;
        forEachPair([&](const AbstractFormat*, const AbstractFormat*, const string& pair) { found.insert(pair); });
        EXPECT_THAT(without(ExpectedPairs(), found), IsEmpty()) << "are missing";
        EXPECT_THAT(without(found, ExpectedPairs()), IsEmpty()) << "are too many";
    });
}

// The second argument is matched against what the child process writes, and here the body itself
// does nothing.
TEST(Inventory, LoadingTheLibraryAndLeavingItWritesNothing) {
    inFreshProcess([] {}, IsEmpty());
}

/// Elements in a block of just their size, so that the address sanitizer sees any access beyond them.
class Elements {
public:
    static constexpr std::size_t COUNT = 3;

    explicit Elements(const AbstractFormat* format) : m_format(format), m_bytes(COUNT * format->getSize()) {
        m_format->constructElements(at(0), COUNT);
    }
    // The elements must be destroyed while m_bytes still holds their memory. The vector frees it
    // only after this body has run.
    ~Elements() { m_format->destroyElements(at(0), COUNT); }

    void* at(std::size_t index) { return m_bytes.data() + index * m_format->getSize(); }

    /// Makes each differ from the next.
    void vary() {
        // Strings must be assigned, as overwriting their bytes would break the objects. The other
        // object formats have no transformer to or from a different format, so the memset at the
        // end meets plain data only. Text for "Bool" has to be one of the two words it accepts,
        // and a bool byte has to be 0 or 1. The bytes from 0x40 on make ordinary positive numbers
        // of floats: four times 0x40 is about 3.004.
        for (std::size_t i = 0; i < COUNT; ++i) {
            if (holds<VyrString>())
                *static_cast<VyrString*>(at(i)) =
                    m_format->getType()->getName() == "Bool" ? (i % 2 ? "false" : "true") : std::to_string(i + 1);
            else if (holds<Name>())
                *static_cast<Name*>(at(i)) = std::to_string(i);
            else if (holds<EntityPtr>())
                static_cast<EntityPtr*>(at(i))->setId(i);
            else
                std::memset(at(i), holds<bool>() ? int(i % 2) : int(0x40 + i), m_format->getSize());
        }
    }

    // Strings are compared by their text, other elements by all their bytes, padding included. The
    // vector starts out zeroed, so bytes that neither construction nor a transformer writes are
    // equal in both runs.
    Names contents() {
        Names all;
        for (std::size_t i = 0; i < COUNT; ++i)
            all.push_back(holds<VyrString>() ? *static_cast<VyrString*>(at(i))
                                             : VyrString(static_cast<const char*>(at(i)), m_format->getSize()));
        return all;
    }

private:
    // Goes by the C++ type of the elements and not by the format's name, so "Real:ascii" and
    // "String" both count as VyrString.
    template <typename T>
    [[nodiscard]] bool holds() const {
        return m_format->getImplementationName() == typeid(T).name();
    }

    const AbstractFormat* m_format;
    std::vector<std::byte> m_bytes;
};

TEST(Inventory, EveryTransformerConvertsARunAsItDoesSingleElements) {
    inFreshProcess([] {
        forEachPair([](const AbstractFormat* target, const AbstractFormat* source, const string& pair) {
            Elements sources(source);
            sources.vary();
            Elements together(target);
            Elements singly(target);
            // The run and the single calls start from equal targets and the same sources. A
            // transformer that steps wrongly from one element to the next gives different
            // contents.
            transform(together.at(0), target, sources.at(0), source, Elements::COUNT);
            for (std::size_t i = 0; i < Elements::COUNT; ++i)
                transform(singly.at(i), target, sources.at(i), source, 1);
            EXPECT_EQ(together.contents(), singly.contents()) << pair;

            // With a count of zero no transformer may touch its pointers, not even to read ahead.
            transform(nullptr, target, nullptr, source, 0);
        });
    });
}

} // namespace
} // namespace vyrData::test
