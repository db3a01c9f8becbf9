/*
 * Checks how mouse and keyboard events reach their listeners. Mouse callbacks are registered by
 * address and called in turn; key events enter a registry under the first letter of their name,
 * run their triggers and then take on the new state. Much of it concerns changes made while an
 * event is being delivered, when callbacks leave or key events are created and destroyed. The last
 * tests reach a key's state and toggle as named resources, directly and through bindings in XML.
 */
#include <vyrIO/input/KeyEvent.h>

#include <vyr/task/Task.h>

#include "support/Descriptions.h"
#include "support/Scheduling.h"

namespace vyrIO {
namespace {

using testing::ElementsAre;
using vyr::ref_ptr;
using vyr::Task;
using vyr::test::failureOf;

/// Codes that no other test listens to.
constexpr int UNHEARD = 127;

using Input = vyr::test::SchedulerTest;

TEST_F(Input, CallMouseCallbacksInTurnAndOneShotsOnce) {
    std::string trace;
    const auto noting = [&](char letter, bool isRepeating) {
        return MouseCallback([&trace, letter](MouseButton, EventType, const vyr::Vec2T<double>&) { trace += letter; },
                             isRepeating);
    };
    // Registration keeps the address, and the same address is needed to unregister, so the
    // callbacks must outlive their registration.
    const MouseCallback once = noting('o', false), second = noting('s', true), third = noting('t', true);
    for (const MouseCallback* callback : {&once, &second, &third})
        registerMouseCallback(callback);
    triggerMouseEvent(LEFT_BUTTON, PRESS, vyr::Vec2T<double>(1, 2));
    // The list is o, s, t. After o has run, t moves into its place and is called next, then s, so
    // the following event starts with t.
    EXPECT_EQ(trace, "ots") << "the last one took the one-shot's place";
    triggerMouseEvent(LEFT_BUTTON, PRESS, vyr::Vec2T<double>(1, 2));
    EXPECT_EQ(trace, "otsts");

    // One that unregisters itself and an earlier one makes none of the rest be skipped.
    std::vector<vyr::Vec2T<double>> positions;
    // The callback captures itself by reference to be able to hand its own address to
    // unregisterMouseCallback.
    const MouseCallback leaving = [&](MouseButton button, EventType type, const vyr::Vec2T<double>& position) {
        EXPECT_EQ(button, RIGHT_BUTTON);
        EXPECT_EQ(type, 7);
        positions.push_back(position);
        unregisterMouseCallback(&third);
        unregisterMouseCallback(&leaving);
    };
    registerMouseCallback(&leaving);
    const MouseCallback last = noting('l', true);
    registerMouseCallback(&last);
    trace.clear();
    // The list is t, s, leaving, last. Two of them go while the third is running, and l must still
    // be called exactly once. The event type 7 is passed on unchanged.
    triggerMouseEvent(RIGHT_BUTTON, static_cast<EventType>(7), vyr::Vec2T<double>(3, 4));
    EXPECT_EQ(trace, "tsl");
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0].y(), 4.0);
    for (const MouseCallback* callback : {&second, &last})
        unregisterMouseCallback(callback);
    // Unregistering a callback a second time does nothing.
    unregisterMouseCallback(&last);
    trace.clear();
    triggerMouseEvent(LEFT_BUTTON, PRESS, vyr::Vec2T<double>());
    EXPECT_EQ(trace, "");
}

TEST_F(Input, FollowTheStateOfTheirKeyAndExecuteTheirTriggersFirst) {
    const ref_ptr<KeyEvent> key = new KeyEvent("jump");
    EXPECT_EQ(key->getKey(), 'j');
    std::vector<bool> seen;
    // The trigger reads the key while the event is being delivered. It runs on the two presses
    // only and sees the state from before each: false, then true.
    const ref_ptr<Task> task = new Task("look", [&] { seen.push_back(key->isDown()); });
    key->attachTask(task);

    std::vector<std::pair<bool, bool>> states;
    // The toggle flips on each press, even a repeated one, so it goes true and then false; a
    // release leaves it alone, and so does the unknown type 9.
    for (const EventType type : {PRESS, PRESS, RELEASE, static_cast<EventType>(9)}) {
        triggerKeyboardEvent('j', type);
        states.emplace_back(key->isDown(), key->getToggle());
    }
    EXPECT_THAT(states, ElementsAre(std::pair(true, true), std::pair(true, false), std::pair(false, false),
                                    std::pair(false, false)));
    EXPECT_THAT(seen, ElementsAre(false, true));

    key->detachTask(task);
    triggerKeyboardEvent('j', PRESS);
    EXPECT_EQ(seen.size(), 2u);
    triggerKeyboardEvent('j', RELEASE);
    // An event for a key that nobody listens to is simply ignored.
    triggerKeyboardEvent(UNHEARD, PRESS);
}

TEST_F(Input, ShareAKeyCodeByTheFirstLetterOfTheirNames) {
    int numRuns = 0;
    const ref_ptr<Task> task = new Task("count", [&] { ++numRuns; });
    const ref_ptr<KeyEvent> a = new KeyEvent("alpha"), b = new KeyEvent("a");
    a->addTrigger(task);
    // A task added twice runs twice, so one press gives 2 + 1 = 3 runs. Removing it takes away one
    // entry, and the next press adds 1 + 1 for a total of 5.
    a->addTrigger(task);
    b->addTrigger(task);
    triggerKeyboardEvent('a', PRESS);
    EXPECT_EQ(numRuns, 3);
    a->removeTrigger(task);
    EXPECT_EQ(a->getTriggers().size(), 1u);
    triggerKeyboardEvent('a', PRESS);
    EXPECT_EQ(numRuns, 5);

    EXPECT_EQ(ref_ptr<KeyEvent>(new KeyEvent(""))->getKey(), 0);
    // The code is the first byte as a signed char: 0xE9 is 233, and 233 - 256 = -23.
    EXPECT_EQ(ref_ptr<KeyEvent>(new KeyEvent("\xe9t\xe9"))->getKey(), -23);
}

TEST_F(Input, LeaveTheRegistryWhenTheyAreDestroyed) {
    const ref_ptr<KeyEvent> kept = new KeyEvent("keep");
    ref_ptr<KeyEvent> gone = new KeyEvent("kill");
    const ref_ptr<KeyEvent> copy = new KeyEvent(*gone);
    // Only the original was registered, and it must take its own entry along, leaving the other
    // key of that letter in place.
    gone = nullptr;
    triggerKeyboardEvent('k', PRESS);
    EXPECT_TRUE(kept->isDown());
    EXPECT_FALSE(copy->isDown()) << "a copy listens to no key";

    // A trigger may destroy the key event that runs it.
    ref_ptr<KeyEvent> doomed = new KeyEvent("doomed");
    // Clears the only reference to the key event while that event is still going through its
    // triggers, so delivery must not touch it afterwards without holding on to it.
    const ref_ptr<Task> task = new Task("destroy", [&] { doomed = nullptr; });
    doomed->addTrigger(task);
    triggerKeyboardEvent('d', PRESS);
    EXPECT_EQ(doomed, nullptr);
    // Must not come upon an entry left behind by the destroyed key event.
    triggerKeyboardEvent('d', PRESS);

    // Keys that a trigger registers, for its own code and for many others that make the registry grow, hear the rest of
    // that press, while the one whose trigger it is goes.
    std::vector<ref_ptr<KeyEvent>> made;
    ref_ptr<KeyEvent> first = new KeyEvent("first");
    ref_ptr<KeyEvent> second = new KeyEvent("fsecond");
    const ref_ptr<Task> making = new Task("make", [&] {
        // The codes run from 1 to 126 and so include 'f' itself, whose list grows while it is
        // being gone through.
        for (char code = 1; code < UNHEARD; ++code)
            made.push_back(new KeyEvent(std::string(1, code)));
        made.push_back(new KeyEvent("fnew"));
        // This one also listens to 'f' and is destroyed before its turn, so the press under way
        // has to skip it.
        second = nullptr;
        first = nullptr;
    });
    first->addTrigger(making);
    triggerKeyboardEvent('f', PRESS);
    EXPECT_EQ(first, nullptr);
    EXPECT_TRUE(made.back()->isDown());
    made.clear();
    triggerKeyboardEvent('f', PRESS);
}

TEST_F(Input, OffersItsValuesByTheFirstNameOfAPath) {
    const ref_ptr<KeyEvent> key = new KeyEvent("q");
    // Only the part before the first point is looked up, so 'state.x' gives the same object as
    // 'state'; an empty path gives the key event itself.
    EXPECT_EQ(key->getResource("state.x"), key->getResource("state"));
    EXPECT_EQ(key->getResource("toggle")->getName(), "toggle");
    EXPECT_EQ(key->getResource("toggle")->getContext(), key.get());
    EXPECT_EQ(key->getResource("other"), nullptr);
    EXPECT_EQ(key->getResource(""), key.get());
}

using KeyDescriptions = vyr::test::DescriptionTest;

TEST_F(KeyDescriptions, AreNamedByTheirKeyAndBoundTo) {
    // In XML the name attribute chooses the key and the key attribute names the object, so the
    // scene knows this one as 'forward' while it listens to 'w'.
    const auto scene = loadChildren(R"(
        <Key name='w' key='forward'/>
        <Value name='moving' bind='forward.state'/>)");
    auto* key = dynamic_cast<KeyEvent*>(scene->getObject("forward"));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->getKey(), 'w');
    auto* moving = dynamic_cast<vyr::AbstractValue*>(scene->getObject("moving"));
    ASSERT_NE(moving, nullptr);
    triggerKeyboardEvent('w', PRESS);
    // The bound value follows the key directly, with no update in between.
    EXPECT_TRUE(moving->get<bool>());
    triggerKeyboardEvent('w', RELEASE);
    EXPECT_FALSE(moving->get<bool>());

    EXPECT_THAT(failureOf([&] { loadChildren("<Key key='x'/>"); }), testing::HasSubstr("Must specify a key/name!"));
}

} // namespace
} // namespace vyrIO
