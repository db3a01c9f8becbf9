/*
 * Checks how pointers in a component tree stand in for the objects they point to, and what that
 * does to lifetimes. Each test builds a small tree, from XML or by hand, and then looks at
 * lookups, reference counts or saved text. A pointer holds a reference to its target, except where
 * the target encloses the pointer: such a component would keep itself alive through its own child.
 * The later tests cover addresses in saved text and pointers that lead back to their own scene.
 */
#include <vyr/object/Model.h>
#include <vyr/observer_ptr.h>
#include <vyr/value/Pointer.h>

#include "support/Descriptions.h"

namespace vyr {
namespace {

using Pointers = test::DescriptionTest;

TEST_F(Pointers, StandForWhatTheyPointTo) {
    const auto scene = loadChildren(R"(
        <Pointer name="p" bind="@nothing"/>
        <Pointer name="p" bind="@box"/>
        <Component name="box"><Object name="lid"/></Component>)");
    Object* box = scene->getObject("box");
    const auto& pointer = dynamic_cast<AbstractPointer&>(*scene->getObject("p", 1));

    EXPECT_EQ(pointer.get(), box);
    EXPECT_TRUE(pointer.getBindPath().empty());
    // The first "p" points to nothing, so a search for components does not count it. The second is
    // therefore number 0 here, though it is number 1 by name alone.
    EXPECT_EQ(scene->getObject("p", Component::ClassModel(), 0), &pointer);
    EXPECT_EQ(scene->getResource("p"), box);
    EXPECT_EQ(scene->getResource("p.lid"), box->getResource("lid"));
    EXPECT_EQ(scene->getResource("p", AbstractValue::ClassModel()), nullptr);
}

TEST_F(Pointers, HoldTheirObjectUntilTheyPointElsewhere) {
    const ref_ptr<Pointer<Component>> other = new Pointer<Component>("other", new Component("theirs"));
    const std::function<void(AbstractPointer*)> changes[] = {
        [](AbstractPointer* pointer) { pointer->bind(new Object); },
        [](AbstractPointer* pointer) { pointer->bind(pointer->get()->getResource("child")); },
        [](AbstractPointer* pointer) { pointer->setDefaultValue(); },
        [&](AbstractPointer* pointer) { pointer->set(other); },
        [&](AbstractPointer* pointer) { pointer->bind(other); },
    };
    for (const auto& change : changes) {
        const observer_ptr<Component> object = new Component("mine");
        object->addObject(new Object("child"));
        // From here on the pointer alone keeps "mine" alive, as an observer_ptr only watches.
        // Binding it again to the object that it already holds must not drop that last reference.
        const ref_ptr<AbstractPointer> pointer = new AbstractPointer("pointer", object.get());
        pointer->bind(object.get());
        ASSERT_NE(object, nullptr);

        change(pointer);
        EXPECT_EQ(object, nullptr);
        if (const Object* target = pointer->get()) {
            // After set(other) the pointer has its own reference to "theirs" beside the one in
            // other, which makes 2. After bind(other) it reads through other and adds none, which
            // leaves 1.
            EXPECT_EQ(target->getReferenceCount(), target == other->get() && !pointer->getBinding() ? 2 : 1);
        }
    }

    const ref_ptr<AbstractPointer> follower = new AbstractPointer("follower");
    follower->bind(other);
    other->bind(new Object("plain"));
    EXPECT_EQ(follower->get()->getName(), "plain");
    EXPECT_EQ(other->get(), nullptr) << "it is no component";
}

TEST_F(Pointers, NeverKeepTheirOwnerAlive) {
    for (const bool isAimedFirst : {true, false}) {
        ref_ptr<Component> owner = new Component("owner");
        const ref_ptr<AbstractPointer> pointer =
            isAimedFirst ? new AbstractPointer("p", owner.get()) : new AbstractPointer("p", "@owner");
        owner->addObject(pointer);
        EXPECT_EQ(pointer->get(), owner);
        EXPECT_EQ(owner->getReferenceCount(), 1);

        owner = nullptr;
        EXPECT_EQ(pointer->get(), nullptr);
    }
}

TEST_F(Pointers, LetGoOfAnOwnerThatComesToEncloseThemLater) {
    auto* outer = new Component("outer");
    auto* inner = new Component("inner");
    inner->addObject(new AbstractPointer("p", outer));
    outer->addObject(inner);
    // The 1 is the temporary ref_ptr itself. Had "p" kept the reference that it took before outer
    // enclosed it, the count would be 2 and the tree would never be freed.
    EXPECT_EQ(ref_ptr(outer)->getReferenceCount(), 1);
}

TEST_F(Pointers, ThatFollowAPlainValueReadNullOnceItsObjectHasGone) {
    const auto scene = loadChildren("<Component name='c'/><Value name='v' bind='@c'/><Pointer name='p' bind='@v'/>");
    EXPECT_EQ(scene->getResource("p"), scene->getObject("c"));
    scene->removeObject("c");
    EXPECT_EQ(scene->getResource("p"), nullptr);
}

// An address means nothing in another run, and applying the snapshot would find what the pointer points to.
TEST_F(Pointers, AndWhatHoldsAnAddressLeaveItOutOfDescriptionsAndSnapshots) {
    const auto scene = loadChildren("<Value name='speed' type='Real' value='2.5'/><Component name='c'/>");
    auto& speed = dynamic_cast<AbstractValue&>(*scene->getObject("speed"));
    scene->addObject(new AbstractPointer("p", &speed));
    auto* value = new AbstractValue("v", static_cast<const vyrData::AbstractType*>(nullptr), "@c");
    scene->addObject(value);
    TiXmlElement description("Component");
    value->save(&description);
    std::string saved;
    saved << description;
    EXPECT_EQ(saved, R"(<Component><Value name="v" /></Component>)");

    TiXmlDocument snapshot;
    scene->snapshot(&snapshot, "");
    std::string text;
    text << snapshot;
    EXPECT_EQ(text, R"(<Component instance="scene"><Value instance="speed" value="2.5" />)"
                    R"(<Component instance="c" /></Component>)");

    // Speed moves away from 2.5 first, so that only the snapshot can bring that number back.
    speed.setExpression("4");
    scene->configure(snapshot.RootElement());
    EXPECT_EQ(speed.get<double>(), 2.5);
}

TEST_F(Pointers, InCirclesNeitherHangALookupNorOverflowTheStack) {
    const ref_ptr<Component> scene = new Component("scene");
    scene->addObject(new AbstractPointer("p", "@scene"));
    scene->addObject(new AbstractPointer("p", "@scene"));
    std::string path = "p";
    for (int length = 1; length < 200000; ++length) {
        // The path has 60 steps here, and each could go through either "p". A failing lookup that
        // tried both at every step would need 2^60 attempts, so the missing name has to be given
        // up without trying all routes.
        if (length == 60) {
            EXPECT_EQ(scene->getResource(path), scene);
            EXPECT_EQ(scene->getResource(path + ".missing"), nullptr);
        }
        path += ".p";
    }
    EXPECT_EQ(scene->getResource(path), nullptr);
}

} // namespace
} // namespace vyr
