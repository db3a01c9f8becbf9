/*
 * Loads clocks from XML and checks what the attributes and child elements turn into, which
 * descriptions are refused, and what survives saving and loading. The fixture builds a scene from
 * a fragment, and the tests then look its objects up by name or path and cast them to the type
 * they expect. The last test shows that elements for the real-time clock add the one shared
 * instance instead of making new clocks.
 */
#include <vyr/clock/RealTimeClock.h>

#include "support/Descriptions.h"

namespace vyr {
namespace {

using test::failureOf;
using testing::HasSubstr;

using ClockDescriptions = test::DescriptionTest;

Clock* clockIn(Component* scene, const char* name) {
    return dynamic_cast<Clock*>(scene->getObject(name));
}

TEST_F(ClockDescriptions, SetTheValuesAndAddTheEvents) {
    // The time is given twice, and the Value child's 2 wins over the attribute's 1. The modulation
    // refers to the sibling value 'speed', so a step is 0.5 / 64 = 1/128 s.
    const auto scene = loadChildren(R"(
        <Value name='speed' type='Real' value='0.5'/>
        <Clock name='physics' frequency='64' timeModulation='@speed' enable='false' time='1'>
            <Value instance='frame' value='4'/>
            <Value name='time' value='2'/>
            <Event name='once' startDelay='0.0625' interval='-1'/>
            <Event enabled='false'/>
        </Clock>)");
    Clock* clock = clockIn(scene, "physics");
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->getFrequency(), 64.0);
    EXPECT_EQ(clock->getTimeStep(), 0.5 / 64);
    EXPECT_FALSE(clock->isEnabled());
    EXPECT_EQ(clock->getTime(), 2.0);
    EXPECT_EQ(clock->getFrame(), 4u);

    auto* once = dynamic_cast<Clock::Event*>(clock->getObject("once"));
    ASSERT_NE(once, nullptr);
    EXPECT_EQ(once->getClock(), clock);
    EXPECT_FALSE(once->isRepeating());
    // An event described without a name is found under the name of its element.
    auto* disabled = dynamic_cast<Clock::Event*>(clock->getObject("Event"));
    ASSERT_NE(disabled, nullptr);
    EXPECT_FALSE(disabled->isEnabled());

    // The start delay of 0.0625 s is 8 steps of 1/128 s, so this just reaches the firing. The
    // clock then lets go of the one-shot event, so it is looked up again by name and the pointer
    // 'once' is not used any more.
    clock->stepForward(8 * clock->getTimeStep());
    EXPECT_EQ(clock->getObject("once"), nullptr) << "it has fired";
}

TEST_F(ClockDescriptions, ThatAreWrongAreRefused) {
    for (const auto& [xml, message] : {
             // The first entry spells out its pair because the type of the whole list is deduced
             // from it.
             std::pair("<Clock frequency='60'/>", "Must specify a name for the clock!"),
             {"<Clock name='c'><Value name='mass' value='1'/></Clock>", "Can not add new values to a clock!"},
             {"<Clock name='c'><Value value='1'/></Clock>", "Can not add new values to a clock!"},
             {"<Clock name='c'><Value instance='mass' value='1'/></Clock>", "No value with name 'mass'!"},
         })
        EXPECT_THAT(failureOf([&] { loadChildren(xml); }), HasSubstr(message)) << xml;
}

TEST_F(ClockDescriptions, LoadWhatTheySave) {
    const ref_ptr<Clock> original = new Clock("saved", 30.0);
    original->setTime(2.5);
    original->setEnable(false);
    original->setTimeModulation(2.0);
    original->tick(true);

    // The parent element owns what is saved below it, so it has to outlive the loading.
    TiXmlElement parent("Scene");
    original->save(&parent);
    const ref_ptr<Object> loaded = Object::load(parent.FirstChildElement("Clock"), nullptr);
    const auto* clock = dynamic_cast<Clock*>(loaded.get());
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->getName(), "saved");
    EXPECT_EQ(clock->getTime(), 2.5);
    EXPECT_EQ(clock->getFrequency(), 30.0);
    EXPECT_FALSE(clock->isEnabled());
    EXPECT_EQ(clock->getTimeModulation(), 2.0);
    EXPECT_EQ(clock->getTimeStep(), 2.0 / 30);
    EXPECT_EQ(clock->getFrame(), 0u) << "the frame is not saved";
}

TEST_F(ClockDescriptions, SynchronizeWithTheirMastersButNeverInACircle) {
    // The slave sits one component deeper than its master, yet the plain name 'master' reaches it.
    const auto scene = loadChildren(R"(
        <Clock name='master' frequency='64'/>
        <Component name='inner'><Clock name='slave' frequency='32' synchronize='master'/></Component>)");
    Clock* master = clockIn(scene, "master");
    auto* slave = dynamic_cast<Clock*>(scene->getResource("inner.slave"));
    ASSERT_NE(slave, nullptr);
    EXPECT_EQ(slave->getReference(), master);
    EXPECT_EQ(slave->getBindPath(), Path("master"));
    master->tick(true);
    EXPECT_EQ(slave->getFrame(), 1u);

    // Each clock names the other, so whichever link is made second would close the circle and is
    // refused.
    EXPECT_THAT(failureOf([&] { loadChildren("<Clock name='a' synchronize='b'/><Clock name='b' synchronize='a'/>"); }),
                HasSubstr("which already follows it"));
}

TEST_F(ClockDescriptions, OfTheRealTimeClockAllGiveTheSameOne) {
    const auto scene = loadChildren("<RealTimeClock/><RealTimeClock ignored='yes'/>");
    ASSERT_EQ(scene->getObjects().size(), 2u);
    EXPECT_EQ(scene->getObjects()[0].get(), RealTimeClock::instance());
    EXPECT_EQ(scene->getObjects()[1].get(), RealTimeClock::instance());
    EXPECT_EQ(RealTimeClock::instance()->getName(), "realTime");
    EXPECT_EQ(RealTimeClock::instance()->getFrequency(), 720.0);
}

} // namespace
} // namespace vyr
