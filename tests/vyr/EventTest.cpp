/*
 * Checks in which order an event runs its callbacks, above all when the list changes while it is
 * being walked. The callbacks append marks to one shared trace, and fire() triggers the event and
 * takes the trace, so a string such as "1cbb" is the order of the calls. The event is given
 * pointers, so a callback has to outlive its use in the list.
 */
#include <vyr/Event.h>
#include <vyr/HashTable.h>

#include <gtest/gtest.h>

#include <string>

namespace vyr {
namespace {

class EventTest : public testing::Test {
protected:
    // The callback writes to this fixture's trace through `this`, so it must not run after the
    // fixture is gone.
    Callback marking(char mark, bool isRepeating = true) {
        return {[this, mark] { trace += mark; }, isRepeating};
    }

    void add(std::initializer_list<const Callback*> callbacks) {
        for (const Callback* callback : callbacks)
            event.addCallback(callback);
    }

    // Leaves the trace empty, so that the next result holds the marks of one trigger alone.
    std::string fire() {
        event.trigger();
        return std::exchange(trace, "");
    }

    Event event;
    std::string trace;
    const Callback a = marking('a');
    const Callback b = marking('b');
    const Callback c = marking('c');
};

TEST_F(EventTest, TheLastCallbackTakesThePlaceOfOneThatDoesNotRepeat) {
    const Callback once = marking('1', false);
    add({&once, &b, &b, &c});
    // Once '1' is out, the last entry moves into its slot: [1 b b c] becomes [c b b], and the walk
    // goes on with c.
    EXPECT_EQ(fire(), "1cbb");
    EXPECT_FALSE(event.containsCallback(&once));

    event.removeCallback(&a);
    event.removeCallback(&b);
    // Removing a, which is not in the list, changes nothing. Removing b takes out one of its two
    // entries.
    EXPECT_EQ(fire(), "cb");
}

TEST_F(EventTest, CallbacksAddedDuringATriggerRunAtMostOnce) {
    const Callback adder([&] { event.addCallbackFirst(&a), event.addCallback(&c); }, false);
    add({&adder, &b});
    // The adder leaves the list before it runs, so [b] grows to [a b c] with the walk still ahead
    // of b. What was put in front waits for the next trigger.
    EXPECT_EQ(fire(), "bc");
    EXPECT_EQ(fire(), "abc");
}

TEST_F(EventTest, RemovalsDuringATriggerSkipNobodyElse) {
    const Callback remover([&] {
        event.removeCallback(&remover);
        event.removeCallback(&b);
    });
    add({&remover, &a, &b, &c});
    EXPECT_EQ(fire(), "ac");

    event.removeAllCallbacks();
    add({&a, &b, &remover, &c});
    // Here b has already run when it is removed, and the walk must step back for both removals to
    // still reach c.
    EXPECT_EQ(fire(), "abc");

    // Emptying the list keeps the trigger's place in it, so what is added then waits for the next trigger.
    const Callback replacer([&] { event.removeAllCallbacks(), event.addCallback(&b); });
    add({&replacer, &c});
    // The list is [a c replacer c]. The replacer leaves [b], but the walk is already past the
    // first slot, so it ends.
    EXPECT_EQ(fire(), "ac");
    EXPECT_EQ(fire(), "b");

    // Bounded, so that a trigger that would not end fails instead.
    int calls = 0;
    const Callback again([&] {
        trace += 'r';
        if (++calls < 3)
            event.removeAllCallbacks(), event.addCallback(&again);
    });
    add({&a, &again});
    EXPECT_EQ(fire(), "bar");
    EXPECT_EQ(fire(), "r");
}

TEST_F(EventTest, AnEmptyCallbackEndsTheTrigger) {
    const Callback empty;
    EXPECT_FALSE(empty);
    add({&a, &empty, &b});
    // Triggered directly, not by fire(), so the 'a' from before the exception stays in the trace
    // and shows up in "aab" below.
    EXPECT_THROW(event.trigger(), boost::bad_function_call);
    event.removeCallback(&empty);
    EXPECT_EQ(fire(), "aab");
}

TEST_F(EventTest, EveryCallbackGetsTheWholeArgument) {
    const Callback1<std::string> append([&](std::string text) { trace += text; });
    Event1<std::string> update("UpdateEvent");
    update.addCallback(&append);
    // Added twice, it runs twice. It takes its text by value, so passing the argument on by moving
    // it would leave the second call an empty string.
    update.addCallback(&append);

    HashTable<int, Event1<std::string>> events;
    Event1<std::string>& copy = events.insert(1, update)->value;
    copy.trigger(std::string("text"));
    EXPECT_EQ(trace, "texttext");
    EXPECT_EQ(copy.getName(), "UpdateEvent");
    EXPECT_EQ(event.getName(), "Event");
}

} // namespace
} // namespace vyr
