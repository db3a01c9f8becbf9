/*
 * Drives formats through the untyped AbstractFormat calls, on raw memory that the tests own, and
 * then checks both the elements and the bytes around them. A shared_ptr serves as the element
 * wherever lifetimes matter, since its use count shows each copy made or destroyed too often or
 * too seldom. Later tests turn to the functions that work between formats: byte swaps,
 * transformers and their registration, and the formats of locks, which cannot be copied. Formats
 * and transformers are registered for the whole process, so a test that adds transformers does so
 * in a fresh process, and calls that must abort run as death tests.
 */
#include <vyr/Barrier.h>
#include <vyr/Block.h>
#include <vyr/Condition.h>
#include <vyr/Immortal.h>
#include <vyr/value/AbstractValue.h>
#include <vyrData/format/Format.h>
#include <vyrData/format/GenericFormat.h>

#include "support/ChildProcess.h"
#include "support/Threads.h"
#include "vyrData/format/Conversions.h"

#include <memory>
#include <mutex>
#include <numeric>
#include <vector>

namespace vyrData::test {
namespace {

using testing::Each;
using testing::ElementsAre;
using vyr::test::inFreshProcess;

using Bytes = std::vector<unsigned char>;

/// Its use count tells how many elements hold it.
using Token = std::shared_ptr<int>;

// One object for all tests, made at the first call. It is found under the name "Token" too, and a
// test below relies on getFormat("Token") giving this very object.
const Format<Token>& tokenFormat() {
    static vyr::Immortal<Format<Token>> s_format("Token", "default", nullptr, true);
    return *s_format;
}

/// Room for elements, with none in it.
template <typename T, std::size_t N>
struct RawStorage {
    // Gives an address only. The caller must construct elements there before using them and
    // destroy them afterwards, as nothing here does either.
    T* ptr() { return reinterpret_cast<T*>(bytes); }

    alignas(T) std::byte bytes[N * sizeof(T)];
};

// The use count is one for the token itself plus one for each element that holds it, so every step
// below has an exact number to meet.
TEST(Format, ElementsThatOwnSomethingAreCopiedAndDestroyedAsObjects) {
    const AbstractFormat* format = &tokenFormat();
    const Token token = std::make_shared<int>();
    RawStorage<Token, 3> first;
    RawStorage<Token, 3> second;

    // One source element fills all three targets, so the count goes from 1 to 4. The three
    // constructed next are null pointers and add nothing.
    format->initializeElements(first.ptr(), &token, 3);
    format->constructElements(second.ptr(), 3);
    EXPECT_EQ(token.use_count(), 4);

    // Two assignments raise the count to 6. Copying a run onto itself must neither release nor
    // duplicate anything.
    format->copyElements(second.ptr(), first.ptr(), 2);
    format->copyElements(second.ptr(), second.ptr(), 3);
    EXPECT_THAT(std::vector(second.ptr(), second.ptr() + 3), ElementsAre(token, token, nullptr));
    // From a format to itself, a transform assigns like a copy. Only the third target was still
    // null, so the count rises by one to 7.
    transform(second.ptr(), format, first.ptr(), format, 3);
    EXPECT_EQ(token.use_count(), 7);

    // The first element goes and is made anew, 7 to 6 to 7. The element must be destroyed first,
    // because initializing does not release what lies there. Destroying both runs then leaves only
    // the token itself.
    format->destroyElement(first.ptr());
    format->initializeElement(first.ptr(), &token);
    format->destroyElements(first.ptr(), 3);
    format->destroyElements(second.ptr(), 3);
    EXPECT_EQ(token.use_count(), 1);

    // A null target for a single element, and null pointers with a count of zero, must do no harm.
    format->constructElement(nullptr);
    format->initializeElements(nullptr, nullptr, 0);
}

// Eight threads ask at once, each writing to its own slot, and all must get the same default
// value.
TEST(Format, HasOneDefaultValueWhichACopyDoesNotShare) {
    std::vector<const vyr::AbstractValue*> values(8);
    vyr::test::onLibraryThreads(8, [&](int index) { values[index] = tokenFormat().getDefaultValue(); });
    EXPECT_THAT(values, Each(tokenFormat().getDefaultValue()));

    const Token token = std::make_shared<int>();
    {
        // A copied format must not take the place of the registered one under its name, and it
        // must have a default value of its own.
        const Format<Token> copy = tokenFormat();
        EXPECT_EQ(copy.fullName(), "Token");
        EXPECT_EQ(getFormat("Token"), &tokenFormat());
        // This has to stop the test on failure, since the next line would otherwise write into the
        // default value of the shared format.
        ASSERT_NE(copy.getDefaultValue(), values[0]);
        copy.copyElement(const_cast<void*>(copy.getDefaultValue()->ptr()), &token);
    }
    // The copy's default value held the token too. It must have been destroyed with the copy when
    // the scope ended.
    EXPECT_EQ(token.use_count(), 1);
}

TEST(Format, PlaceholdersHaveNoElements) {
    const AbstractFormat* format = AbstractFormat::Auto();
    EXPECT_EQ(getFormat("Auto"), format);
    EXPECT_EQ(getFormat("Void"), AbstractFormat::Void());
    EXPECT_THAT([&] { Element element(format); }, throwsWith("The format 'Auto' has no elements"));

    // The calls for one element end up in those for many, which is why the messages name the
    // plural methods.
    EXPECT_DEATH(format->initializeElement(nullptr, nullptr), "AbstractFormat::initializeElements must be overloaded!");
    EXPECT_DEATH(format->constructElement(nullptr), "AbstractFormat::constructElements must be overloaded!");
    EXPECT_DEATH(format->destroyElement(nullptr), "AbstractFormat::destroyElements must be overloaded!");
    EXPECT_DEATH(format->copyElement(nullptr, nullptr), "AbstractFormat::copyElements must be overloaded!");
}

// An element uses the room it is given if that is large enough and finds other memory if not, here
// when one byte is lacking. Either way it must destroy what it holds, which the final count
// proves.
TEST(Element, LiesInTheRoomOnlyIfItFitsThere) {
    alignas(Token) std::byte room[2 * sizeof(Token)];
    const Token token = std::make_shared<int>();
    for (const std::size_t size : {sizeof(room), sizeof(Token) - 1}) {
        const Element element(&tokenFormat(), {room, size});
        // The subtraction is unsigned, so an address below the room wraps round to a huge offset
        // and one comparison covers both sides.
        const auto offset = reinterpret_cast<std::uintptr_t>(element.ptr()) - reinterpret_cast<std::uintptr_t>(room);
        EXPECT_EQ(offset < sizeof(room), size == sizeof(room));
        *static_cast<Token*>(element.ptr()) = token;
    }
    EXPECT_EQ(token.use_count(), 1);
}

// Threads that ask for the same size at once must all get one format, which is then found by its
// full name. The bare type name finds nothing, and there is no transformer from such a format to
// itself.
TEST(GenericFormat, IsMadeOnceForEachSize) {
    std::vector<const AbstractFormat*> formats(8);
    vyr::test::onLibraryThreads(8, [&](int index) { formats[index] = getGenericStructFormat(12); });
    EXPECT_THAT(formats, Each(requireFormat("GenericStruct:12 bytes")));

    EXPECT_EQ(formats[0]->fullName(), "GenericStruct:12 bytes");
    EXPECT_EQ(getFormat("GenericStruct"), nullptr);
    EXPECT_EQ(getTransformer(formats[0], formats[0]), nullptr);
}

TEST(GenericFormat, WorksOnBytes) {
    const AbstractFormat* format = getGenericStructFormat(3);
    const Bytes source{1, 2, 3, 4, 5, 6};
    // Two elements of three bytes take six, so the seventh must keep its 9 throughout.
    Bytes bytes(7, 9);

    format->constructElements(bytes.data(), 2);
    EXPECT_THAT(bytes, ElementsAre(0, 0, 0, 0, 0, 0, 9));
    // Initializing repeats the first element, giving 1 2 3 twice, whereas the copy below reads
    // both source elements.
    format->initializeElements(bytes.data(), source.data(), 2);
    EXPECT_THAT(bytes, ElementsAre(1, 2, 3, 1, 2, 3, 9));
    format->copyElements(bytes.data(), source.data(), 2);
    EXPECT_THAT(bytes, ElementsAre(1, 2, 3, 4, 5, 6, 9));
}

TEST(ByteSwap, ReversesEachWordInPlaceOrIntoOtherMemory) {
    // Each case gives the function, the words in an element and the bytes in a word.
    // Swap3x32Function, for instance, turns three words of four bytes for each element.
    const std::tuple<TransformerFunction, std::size_t, std::size_t> cases[] = {
        {Swap8Function, 1, 1},    {Swap16Function, 1, 2},   {Swap32Function, 1, 4},   {Swap64Function, 1, 8},
        {Swap2x32Function, 2, 4}, {Swap3x32Function, 3, 4}, {Swap4x32Function, 4, 4}, {Swap6x32Function, 6, 4},
        {Swap8x32Function, 8, 4}, {Swap2x64Function, 2, 8}, {Swap3x64Function, 3, 8}, {Swap4x64Function, 4, 8},
        {Swap6x64Function, 6, 8}, {Swap8x64Function, 8, 8}};
    for (const auto& [swap, numWords, wordSize] : cases) {
        // Three elements, at an odd address and with a byte on either side.
        Bytes source(3 * numWords * wordSize + 2);
        // The longest run is 3 * 8 * 8 = 192 bytes, so the numbers fit a byte without repeating
        // and any misplaced byte shows. The outer bytes stay 0.
        std::iota(source.begin() + 1, source.end() - 1, 1);
        Bytes expected = source;
        for (auto word = expected.begin() + 1; word != expected.end() - 1; word += wordSize)
            std::reverse(word, word + wordSize);

        Bytes target(source.size());
        // The swap into other memory must come first, as the one in place changes the source that
        // it reads.
        swap(&target[1], &source[1], 3);
        swap(&source[1], &source[1], 3);
        EXPECT_THAT((std::array{source, target}), Each(expected)) << numWords << " words of " << wordSize;
    }
}

// Without a swap function the call does nothing at all: the bytes are not even copied, and the
// target keeps its 9s.
TEST(ByteSwap, IsLeftOutByAFormatThatHasNoFunctionForIt) {
    const Bytes source{1, 2};
    Bytes target{9, 9};
    getGenericStructFormat(2)->swapByteOrder(target.data(), source.data(), 1);
    EXPECT_THAT(target, ElementsAre(9, 9));
    requireFormat("Int:16bit")->swapByteOrder(target.data(), source.data(), 1);
    EXPECT_THAT(target, ElementsAre(2, 1));
}

// Writes one float whatever the count and the source are, so it suits only float targets and runs
// of one element.
void writeSeven(void* target, const void* /*source*/, std::size_t /*count*/) {
    *static_cast<float*>(target) = 7;
}

// Neither a pair without a transformer nor null formats are an error. A caller who needs the
// conversion has to ask getTransformer first.
TEST(Transformer, AnUnknownPairLeavesTheTargetAlone) {
    const vyr::Vec3f source(1, 2, 3);
    float target = 9;
    transform(&target, getFormat("Real:32bit"), &source, getFormat("Vec3:32bit"), 1);
    transform(&target, nullptr, &source, nullptr, 1);
    EXPECT_EQ(target, 9);
}

TEST(Transformer, IsRegisteredOnceExceptFromAFormatToItself) {
    const AbstractFormat* narrow = requireFormat("Real:32bit");
    // The target comes first, both in the call and in the message. A second transformer for a pair
    // of different formats ends the process.
    EXPECT_DEATH(registerTransformer(writeSeven, narrow, getFormat("Real:64bit")),
                 R"(Transformers can only be registered once! \('Real', '32bit'\) ==> \('Real', '64bit'\))");

    // Registrations last as long as the process, so these are made where they cannot change what
    // other tests convert.
    inFreshProcess([&] {
        const TransformerRegistrator added(writeSeven, narrow, getFormat("Bool"));
        EXPECT_EQ(convert<float>("Real:32bit", "Bool", true), 7);
        // Registering covers one direction only.
        EXPECT_EQ(getTransformer(getFormat("Bool"), narrow), nullptr);

        // The transformer from a format to itself may be replaced: the result is 7 and no longer
        // the 1 that a copy would give.
        registerTransformer(writeSeven, narrow, narrow);
        EXPECT_EQ(convert<float>("Real:32bit", "Real:32bit", 1.0f), 7);
    });
}

// The source is locked while the elements are made from it, so a lock that took over its state
// would fail the trylock below.
TEST(LockFormats, GiveFreshLocksInPlaceOfCopies) {
    const AbstractFormat* format = requireFormat("Mutex");
    for (const vyr::LockType type : {vyr::LockType::SPIN, vyr::LockType::PLATFORM}) {
        vyr::Mutex held(type);
        const std::lock_guard guard(held);
        RawStorage<vyr::Mutex, 3> locks;
        format->initializeElements(locks.ptr(), &held, 2);
        format->constructElement(locks.ptr() + 2);
        transform(locks.ptr() + 2, format, &held, format, 1);

        // All three are held at the same time before any is freed, and all are free again before
        // they are destroyed.
        for (vyr::Mutex& lock : std::span(locks.ptr(), 3))
            ASSERT_TRUE(lock.trylock());
        for (vyr::Mutex& lock : std::span(locks.ptr(), 3))
            lock.unlock();
        format->destroyElements(locks.ptr(), 3);
    }
}

// Neither initializing nor transforming takes over the open state of the source. With a time of
// zero, block returns false at once if the block is closed.
TEST(LockFormats, AFreshBlockIsClosed) {
    const AbstractFormat* format = requireFormat("Block");
    vyr::Block open;
    open.release();
    RawStorage<vyr::Block, 1> gate;

    format->initializeElement(gate.ptr(), &open);
    EXPECT_FALSE(gate.ptr()->block(0));
    // Opened on purpose, so that the transform has something to undo.
    gate.ptr()->release();
    transform(gate.ptr(), format, &open, format, 1);
    EXPECT_FALSE(gate.ptr()->block(0));
    format->destroyElement(gate.ptr());
}

TEST(LockFormats, CopyingEndsTheProcess) {
    for (const char* name : {"Mutex", "Condition", "Block", "Barrier"}) {
        const AbstractFormat* format = requireFormat(name);
        const Element target(format);
        const Element source(format);
        // The transform must come through in this process, since it makes a fresh lock, while
        // copyElement on the same two elements aborts.
        transform(target.ptr(), format, source.ptr(), format, 1);
        EXPECT_DEATH(format->copyElement(target.ptr(), source.ptr()), "vyrAbort\n$") << name;
    }
}

} // namespace
} // namespace vyrData::test
