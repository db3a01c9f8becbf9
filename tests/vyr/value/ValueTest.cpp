/*
 * Checks values that hold one typed element and can be bound to one another. A dependent shares
 * the element of its source if their formats agree and otherwise keeps a converted one of its own;
 * a change at the source travels down to all that depend on it. The tests follow this through late
 * formats, refused changes, paths that are looked up again as the tree grows, and sources or
 * dependents that die midway. One test compares long random sequences with a plain model, and the
 * last ones cover how expressions are read and names are made.
 */
#include <vyr/Immortal.h>
#include <vyr/observer_ptr.h>
#include <vyr/value/Value.h>
#include <vyrData/format/Format.h>
#include <vyrData/format/GenericFormat.h>

#include "support/Descriptions.h"
#include "support/LogCapture.h"

#include <array>
#include <random>

namespace vyr {
namespace {

using test::failureOf;
using testing::HasSubstr;
using ValueRef = ref_ptr<AbstractValue>;

/// An empty format name gives a value without one.
ValueRef make(const char* name, const char* format = "", const VyrString& expression = "") {
    return new AbstractValue(name, vyrData::getFormat(format), expression);
}

std::string textOf(const AbstractValue* value) {
    std::ostringstream text;
    text << *value;
    return text.str();
}

/// Notes the names of the values that it hears of. It must outlive them.
struct Listener {
    void listenTo(std::initializer_list<AbstractValue*> values) {
        for (AbstractValue* value : values)
            value->getUpdateEvent().addCallback(&callback);
    }

    std::string trace;
    // The lambda captures this and the values are given the address of the member, so a Listener
    // has to stay where it is: the callback of a copy would still write to the first one's trace.
    AbstractValue::UpdateCallback callback = [this](AbstractValue* value) { trace += value->getName().c_str(); };
};

TEST(Value, SharesWithinAFormatAndConvertsAcrossThem) {
    Listener listener;
    const ref_ptr<Value<double>> s = new Value<double>("s", 0.1);
    const ValueRef same = make("a"), narrow = make("b", "Real:32bit"), below = make("c"), last = make("d", "Real");
    below->bind(narrow);
    same->bind(s);
    narrow->bind(s);
    last->bind(s);
    EXPECT_EQ(same->ptr(), s->ptr());
    EXPECT_EQ(below->getVariable()->ptr(), narrow->ptr());
    // below has no format and takes that of narrow, so it reads 0.1 after the rounding to 32 bits,
    // even though the root of its chain holds the full double.
    EXPECT_EQ(below->get<double>(), double(0.1f));
    EXPECT_EQ(below->getRootBinding(), s);

    listener.listenTo({s, same, narrow, below, last});
    s->set(2);
    // Each dependent is followed by its own dependents before the next one has its turn: c hangs
    // on b and so comes before d.
    EXPECT_EQ(std::exchange(listener.trace, ""), "sabcd");
    EXPECT_EQ(below->get<float>(), 2);

    same->unbind();
    narrow->unbind();
    last->set(last);
    s->set(3);
    // Only "d" and "s" are heard: unbind() tells nobody, and setting a value to itself does. That
    // call also ends the binding but keeps the number, so last stays at 2 when s becomes 3. Of the
    // two that were unbound, same had shared the element of s and falls back to 0, while narrow
    // keeps its converted 2.
    EXPECT_EQ(listener.trace, "ds");
    EXPECT_EQ(textOf(same) + textOf(narrow) + textOf(last), "022") << "only a shared element is lost by unbinding";
}

TEST(Value, HandsALateFormatOnToItsDependents) {
    const ValueRef source = make("source"), automatic = make("automatic"), narrow = make("narrow", "Real:32bit");
    const ref_ptr<Value<double>> typed = new Value<double>("typed", 5);
    automatic->bind(source);
    narrow->bind(automatic);
    typed->bind(source);
    EXPECT_EQ(textOf(narrow), "NaN");
    EXPECT_EQ(typed->get(), 0);

    // The format would reach narrow through automatic, and there the conversion fails. The whole
    // change is then undone, so that the source has no format afterwards either.
    EXPECT_THAT(failureOf([&] { source->setExpression("String(x)"); }),
                HasSubstr("@narrow: Can not convert 'String' to 'Real:32bit'"));
    EXPECT_EQ(source->getFormat(), nullptr);

    source->setExpression("Real(1.5)");
    EXPECT_EQ(textOf(automatic) + ' ' + textOf(narrow), "1.5 1.5");
    // typed has the very format that the source received, so it gives up its own element and
    // shares.
    EXPECT_EQ(typed->ptr(), source->ptr());
}

TEST(Value, IsLeftAsItWasByWhatItRefuses) {
    const ref_ptr<Component> scene = new Component("scene");
    const ValueRef source = make("source", "Real", "4"), value = make("value", "Real", "@source");
    const ValueRef dependent = make("dependent", "", "@value"), word = make("word", "String", "four");
    for (AbstractValue* child : {source, value, dependent, word})
        scene->addObject(child);
    EXPECT_FALSE(value->isTypeCompatible(word));

    const std::pair<std::function<void()>, const char*> refusals[] = {
        {[&] { value->bind(word); }, "@scene.value: Can not convert 'String' to 'Real:64bit'"},
        {[&] { value->set(word); }, "Can not convert 'String' to 'Real:64bit'"},
        {[&] { value->set(make("empty")); }, "holds nothing"},
        {[&] { value->bind(value); }, "would close a cycle"},
        {[&] { value->bind(dependent); }, "Binding to @scene.dependent would close a cycle"},
        {[&] { (void)value->get<Matrix3x3f>(); }, "Can not convert 'Real:64bit' to 'Matrix3x3:32bit'"},
        {[&] { make("v")->setDefaultValue(); }, "has no format"},
        {[&] { make("v", "ObjectPointer", "NULL"); }, "Can not convert 'ObjectPointer:ascii'"},
        {[&] { make("v", "Mutex", "1"); }, "the type 'Mutex' has no ascii format"},
    };
    for (const auto& [action, message] : refusals) {
        EXPECT_THAT(failureOf(action), HasSubstr(message));
        // The guard lasts until the end of this round, so each action runs once with errors that
        // throw and once without. The checks below therefore show that a refusal leaves the
        // binding, the path and the dependents alone even where no exception cuts the call short.
        const test::ErrorsDoNotThrow quiet;
        EXPECT_EQ(failureOf(action), "");
        EXPECT_EQ(value->getBinding(), source);
        EXPECT_EQ(value->getBindPath(), Path("source"));
        EXPECT_EQ(textOf(dependent), "4");
    }
}

TEST(Value, FollowsItsPathUntilItIsSet) {
    const ref_ptr<Component> scene = new Component("scene");
    auto* inner = new Component("inner");
    const ValueRef value = make("value", "Int", "1");
    inner->addObject(value);
    scene->addObject(inner);

    value->setExpression(" @x ");
    // Spaces around a path do not count. As long as nothing is called "x", the value keeps its old
    // number and the path waits for a later addition to the tree.
    EXPECT_EQ(textOf(value), "1");
    scene->addObject(make("x", "Int", "2"));
    EXPECT_EQ(textOf(value), "2");
    inner->addObject(make("x", "Int:32bit", "3"));
    // The "x" beside the value is nearer than the one in the scene and takes over, although the
    // path had already found the other one.
    EXPECT_EQ(textOf(value), "3");

    TiXmlElement saved("Saved");
    value->save(&saved);
    make("nothing")->save(&saved);
    std::string text;
    text << saved;
    EXPECT_EQ(text, R"(<Saved><Value name="value" value="3" bind="x" /><Value name="nothing" /></Saved>)");

    value->setExpression("4");
    // A literal also drops the path; otherwise this search would find "x" again and bring back the
    // 3.
    scene->rebind();
    EXPECT_EQ(textOf(value), "4");
    EXPECT_TRUE(value->getBindPath().empty());
}

TEST(Value, BoundToAnythingButAValueHoldsItsAddress) {
    const ref_ptr<Component> scene = new Component("scene");
    for (const char* format : {"", "Pointer"}) {
        const ValueRef value = make("value", format, "@scene");
        scene->addObject(value);
        // The element holds an Object pointer, whatever the class of the target, so it has to be
        // read as one.
        EXPECT_EQ(*static_cast<Object**>(value->ptr()), scene);
        EXPECT_TRUE(value->getBindPath().empty());
    }
    EXPECT_THAT(failureOf([&] { scene->addObject(make("word", "String", "@scene")); }),
                HasSubstr("Can not convert 'ObjectPointer:64bit' to 'String'"));
}

TEST(Value, SurvivesListenersThatChangeTheDependents) {
    Listener listener;
    const ValueRef s = make("s", "Int");
    ValueRef a = make("a"), b = make("b"), c = make("c"), late = make("l");
    for (AbstractValue* dependent : {a, b, c})
        dependent->bind(s);
    listener.listenTo({a, b, c, late});

    const AbstractValue::UpdateCallback bindAnother([&](AbstractValue*) { late->bind(s); }, false);
    b->getUpdateEvent().addCallback(&bindAnother);
    s->setDefaultValue();
    // The first round gets as far as b, whose second callback binds late, heard as "l". As the
    // dependents have changed, the round starts again and goes through a, b, c and l. Binding late
    // once more to the same source is silent, or there would be another "l" after the second "b".
    EXPECT_EQ(std::exchange(listener.trace, ""), "ablabcl");

    const AbstractValue::UpdateCallback release([&](AbstractValue*) { a = nullptr; }, false);
    // This drops the test's only reference to a while a is still telling its listeners. The others
    // must still be told, and once each.
    a->getUpdateEvent().addCallback(&release);
    s->setDefaultValue();
    EXPECT_EQ(listener.trace, "abcl");
}

TEST(Value, TakesTheElementOfASourceThatItAloneKeepsAlive) {
    const VyrString text(100, 'x');
    const ValueRef value = make("value");
    value->bind(make("source", "String", text));
    const observer_ptr<AbstractValue> source = value->getBinding();
    // The argument is kept alive only by the binding that this call ends, so the text has to be
    // taken over before the source is let go.
    value->set(source);
    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(textOf(value), text);
}

TEST(Value, AgreesWithAPlainModelThroughRandomBindings) {
    constexpr int COUNT = 12;
    constexpr int NONE = -1;
    const char* formats[] = {"Int:16bit", "Int:32bit", "Int:64bit"};
    std::vector<ValueRef> values;
    std::vector<int> sources(COUNT, NONE);
    std::vector<int> numbers(COUNT, 0);
    for (int i = 0; i < COUNT; ++i)
        values.push_back(make("v", formats[i % 3]));
    const auto rootOf = [&](int i) {
        while (sources[i] != NONE)
            i = sources[i];
        return i;
    };

    // Random bindings often close a cycle. Refusals must not throw here, as the first one would
    // end the test.
    const test::ErrorsDoNotThrow quiet;
    const test::StreamCapture errors(std::cerr);
    std::mt19937 random(4);
    // Step numbers stay below 5000 and so fit even the 16-bit format, which means that no
    // conversion alters a number and the model needs no rounding.
    for (int step = 0; step < 5000; ++step) {
        const int i = static_cast<int>(random() % COUNT);
        const int j = static_cast<int>(random() % COUNT);
        const int kind = static_cast<int>(random() % 6);
        if (kind == 0) {
            values[i]->setExpression(std::to_string(step));
            numbers[i] = step;
        } else if (kind == 1) {
            values[i]->set(values[j]);
            numbers[i] = numbers[j];
        } else if (kind == 2) {
            values[i]->unbind();
            // The formats repeat every three values, so equal remainders mean a shared element,
            // which unbinding loses. Value 4 falls back to 0 when it leaves value 1, but keeps its
            // number when it leaves value 2.
            numbers[i] = sources[i] != NONE && sources[i] % 3 == i % 3 ? 0 : numbers[i];
            values[i]->set(values[i]); // Unbinding tells nobody.
        } else {
            values[i]->bind(values[j]);
        }

        // This walks up from j in search of i. Meeting it means that the binding would close a
        // cycle and was refused, so the model keeps the old source; this includes i == j. If 2
        // follows 5, binding 5 to 2 meets 5 after one link.
        int link = j;
        while (link != NONE && link != i)
            link = sources[link];
        sources[i] = kind < 3 ? NONE : link == NONE ? j : sources[i];
        for (int k = 0; k < COUNT; ++k) {
            // Every value takes the number of its root, and the copy is stored for each one, since
            // a value that is cut loose later may have to keep it.
            numbers[k] = numbers[rootOf(k)];
            ASSERT_EQ(values[k]->get<std::int64_t>(), numbers[k]) << "value " << k << " at step " << step;
        }
    }
}

TEST(Value, JoinsNoChainLongerThanTheStackCanTake) {
    const auto chainOf = [](int length) {
        ValueRef last = make("first", "Int");
        for (int i = 1; i < length; ++i) {
            const ValueRef next = make("next");
            // The exchange makes next the new end and hands over the old one, whose temporary
            // reference keeps it alive until the binding holds it.
            next->bind(std::exchange(last, next));
        }
        return last;
    };
    const ValueRef upper = chainOf(5000), lower = chainOf(5000);
    // Joining 5000 and 5000 gives exactly the 10000 values that are allowed. One more is refused
    // at either end, so the limit has to count the values below the one being bound as well as
    // those above it.
    lower->getRootBinding()->bind(upper);
    upper->getRootBinding()->setExpression("7");
    EXPECT_EQ(textOf(lower), "7");
    EXPECT_THAT(failureOf([&] { make("below")->bind(lower); }), HasSubstr("a chain of more than 10000 values"));
    EXPECT_THAT(failureOf([&] { lower->getRootBinding()->bind(make("above")); }), HasSubstr("a chain of more than"));
}

TEST(Value, HoldsElementsOfAnySizeAndAlignment) {
    struct alignas(256) Large {
        std::array<int, 2000> numbers{};
        std::string owned = std::string(100, 'x');
    };
    static Immortal<vyrData::Format<Large>> s_large("Large", "default", nullptr, true);
    // Without this conversion the set() below would have no way from an Int to a Large. It writes
    // the one number into all 2000 places.
    static const vyrData::TransformerRegistrator s_fromInt(
        [](void* target, const void* source, std::size_t) {
            static_cast<Large*>(target)->numbers.fill(*static_cast<const int*>(source));
        },
        &*s_large, vyrData::getFormat<int>());

    const ValueRef large = make("large", "Large");
    large->set(make("number", "Int:32bit", "7"));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(large->ptr()) % alignof(Large), 0u);
    EXPECT_THAT(static_cast<Large*>(large->ptr())->numbers, testing::Each(7));

    const ValueRef opaque = new AbstractValue("opaque", vyrData::getGenericStructFormat(3));
    std::memset(opaque->ptr(), 1, 3);
    opaque->setDefaultValue();
    // The literal has two written zeros and its terminator, which makes the three bytes that are
    // compared.
    EXPECT_EQ(std::memcmp(opaque->ptr(), "\0\0", 3), 0);

    test::LogCapture log(Notify::NOTIFY_WARNING);
    VyrString text = "untouched";
    TiXmlElement parent("Parent");
    large->getAsAscii(text);
    EXPECT_EQ(log.take(), "Can not print value of type 'Large' to String, no ascii format available\n");
    large->snapshot(&parent, "");
    EXPECT_EQ(text, "untouched");
    EXPECT_TRUE(parent.NoChildren());
    EXPECT_EQ(textOf(large), "'Large: No ascii format'");
}

TEST(Val, LetsGoOfEverythingWhenItsOwnerDies) {
    const ref_ptr<Component> scene = new Component("scene");
    const ValueRef sharing = make("sharing", "", "@count"), converting = make("converting", "UInt:32bit", "@count");
    scene->addObject(sharing);
    scene->addObject(converting);
    {
        Val<std::uint64_t> count("count", 7);
        scene->addObject(&count);
        EXPECT_EQ(textOf(sharing) + textOf(converting), "77");
    }
    EXPECT_EQ(scene->getObject("count"), nullptr);
    EXPECT_EQ(sharing->getBinding(), nullptr);
    // Both lose their source, but only sharing loses its element with it and reads 0; converting
    // still has its own 7. Their paths remain, so the new "count" below is found by both.
    EXPECT_EQ(textOf(sharing) + textOf(converting), "07");

    scene->addObject(new Value<std::uint64_t>("count", 9));
    EXPECT_EQ(textOf(sharing) + textOf(converting), "99");
}

TEST(Expression, IsReadAsTheFirstFormThatFits) {
    struct Case {
        const char* format;
        std::string expression;
        const char* expected; ///< The format and the text.
    };
    std::string nested;
    // 100000 nested types would exhaust the stack if each level were read by a call of its own.
    for (int i = 0; i < 100000; ++i)
        nested += "Int(";
    const Case cases[] = {
        {"Int", " 42 ", "Int:64bit 42"},
        {"UInt:8bit", "InvalidIndex", "UInt:8bit 255"},
        {"Bool", "true", "Bool:8bit true"},
        {"String", " 42 ", "String 42"},
        {"String", " Real(1) ", "String  Real(1) "},
        {"String", " @path", "String "},
        {"Int", " ", "Int:64bit 0"},
        {"", "Real(2.5)", "Real:64bit 2.5"},
        {"", "Real()", "Real:64bit 0"},
        {"", "Bool", "Bool:8bit false"},
        {"", "String( a(b) )", "String  a(b) "},
        {"", "Mutex()", "Mutex 'Mutex: No ascii format'"},
        {"Real:32bit", "Int(-1.5)", "Real:32bit -1.5"},
        {"", nested + '5' + std::string(100000, ')'), "Int:64bit 5"},
    };
    for (const Case& c : cases) {
        const ValueRef value = make("v", c.format, c.expression);
        EXPECT_EQ(value->getFormat()->fullName() + ' ' + textOf(value), c.expected);
    }
    EXPECT_EQ(make("v", "", "Vec3(1, 2, 3)")->get<Vec3f>(), Vec3f(1, 2, 3));
}

TEST(Expression, ThatCannotBeReadThrowsWhetherErrorsDoOrNot) {
    // With this guard a refused conversion is not thrown, but an expression that cannot be read
    // still is.
    const test::ErrorsDoNotThrow quiet;
    EXPECT_EQ(failureOf([] { make("v", "", " 5"); }),
              "@v: Can not have an implicitly typed literal for an auto-typed value. Expression is ' 5'");
    EXPECT_THAT(failureOf([] { make("v", "", "Real(55"); }), HasSubstr("Missing ')'"));
    EXPECT_THAT(failureOf([] { make("v", "", "Auto()"); }), HasSubstr("has no elements"));
    EXPECT_EQ(failureOf([] { make("v", "", "Map<Real>()"); }), "Unsupported container type Map");
}

TEST(Value, GeneratesANameFromAPath) {
    // The "@" goes, dots become underscores and a capital at the front becomes small, while later
    // capitals stay. A name that starts with an underscore or a digit is left alone, and an empty
    // path gives an empty name.
    for (const auto& [text, name] :
         {std::pair("@Physics.Gravity", "physics_Gravity"), {"@_x", "_x"}, {"@3D", "3D"}, {"@", ""}, {"", ""}})
        EXPECT_EQ(AbstractValue::generateName(text), name);
}

} // namespace
} // namespace vyr
