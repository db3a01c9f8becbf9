/*
 * Tests a tree of named objects: paths, lookup by name and class, shared children, rebinding,
 * traversal and name completion. Most tests hold just the top component in a ref_ptr and let the
 * parents keep the children alive. The rebinding tests read their order from a string to which
 * each Rebinder appends its name, and a callback in a Rebinder can change the tree in the middle
 * of a pass.
 */
#include <vyr/object/ComponentVisitor.h>
#include <vyr/object/Model.h>
#include <vyr/object/RebindScope.h>
#include <vyr/observer_ptr.h>

#include <gmock/gmock.h>

#include <functional>

namespace vyr {
namespace {

using testing::ElementsAre;

// The returned pointer owns nothing; unless someone else holds the child, it dies when the parent
// lets go of it.
template <typename T = Component>
T* addChild(Component* parent, const char* name) {
    T* child = new T(name);
    parent->addObject(child);
    return child;
}

struct Rebinder : Object {
    Rebinder(const Name& name, std::string& log) : Object(name), trace(log) {}

    void rebind() override {
        trace += getName().c_str();
        // The callback is cleared before it runs, so a rebind that it sets off does not run it
        // again.
        if (once)
            std::exchange(once, {})();
    }

    std::string& trace;
    std::function<void()> once;
};

TEST(Object, HasAPathThatStartsBelowTheNearestRoot) {
    const ref_ptr<Component> top = new Component("top");
    Component* anonymous = addChild(top, "");
    // A component named "Root" starts a new path for what lies below it, so the leaf has "@a.b".
    // Its own path still begins at the top.
    Component* root = addChild(anonymous, "Root");
    Object* leaf = addChild<Object>(addChild(root, "a"), "b");

    EXPECT_EQ(root->getPath(), "@top.(anonymous).Root");
    EXPECT_EQ(leaf->getPath(), "@a.b");
    EXPECT_EQ(leaf->getRootContext(), top);
    EXPECT_EQ(top->getRootContext(), nullptr);
    EXPECT_TRUE(leaf->hasParent(top));
    EXPECT_FALSE(leaf->hasParent(leaf));

    EXPECT_EQ(leaf->fullName() + leaf->getModelPath(), "b@Object");
    leaf->setModel(new Model("Body", "fast"));
    EXPECT_EQ(leaf->fullName() + leaf->fullPath(), "b:fast@a.b:fast");
    leaf->setModel(nullptr);
    // A new object has the model path "@Object", but after its model is set to null that path is
    // empty.
    EXPECT_EQ(leaf->fullPath() + leaf->getModelPath(), "@a.b");
    EXPECT_EQ(leaf->getResource("", Object::ClassModel()), nullptr);
}

TEST(Object, LooksThroughItsContextsFromTheNearestOutwards) {
    const ref_ptr<Component> top = new Component("top");
    Object* outerX = addChild<Object>(top, "x");
    Component* outerY = addChild(top, "y");
    Component* inner = addChild(top, "inner");
    Object* x = addChild<Object>(inner, "x");
    Object* y = addChild<Object>(inner, "y");

    EXPECT_EQ(x->getAutoScopedResource("y"), y);
    // The nearer y is a plain Object, so asking for a Component passes over it and reaches the
    // outer one.
    EXPECT_EQ(x->getAutoScopedResource("y", Component::ClassModel()), outerY);
    EXPECT_EQ(x->getAutoScopedResource("x"), outerX) << "it never finds itself";
    EXPECT_EQ(x->getAutoScopedResource("top"), top);
    EXPECT_EQ(x->getAutoScopedResource("top.x"), nullptr);
    EXPECT_EQ(x->getAutoScopedResource(""), nullptr);
    // The search begins in the object's context and not among its own children, so the top finds
    // nothing.
    EXPECT_EQ(top->getAutoScopedResource("x"), nullptr);
}

TEST(Component, TellsNamesakesApartByOrderAndModel) {
    const ref_ptr<Component> parent = new Component("parent");
    Object* first = addChild<Object>(parent, "a");
    addChild(parent, "b");
    Component* second = addChild(parent, "a");
    Component* third = addChild(parent, "a");
    Object* x = addChild<Object>(third, "x");

    EXPECT_EQ(parent->getNumObjects("a"), 3u);
    EXPECT_EQ(parent->getObject("a", 1), second);
    EXPECT_EQ(parent->getObject("a", 3), nullptr);
    // With a class given, the index counts just the matches of that class: second is 0 and third
    // is 1.
    EXPECT_EQ(parent->getObject("a", Component::ClassModel(), 1), third);
    EXPECT_EQ(parent->getResource("a"), first);
    EXPECT_EQ(parent->getResource("a", Component::ClassModel()), second);
    // The first a is a plain Object and the second has no children, so the path must be tried
    // through each namesake until the third one has an x.
    EXPECT_EQ(parent->getResource("a.x", Object::ClassModel()), x);
    EXPECT_EQ(parent->getResource("a.x", Component::ClassModel()), nullptr);
    // The second a has another Component of its name after it; the third is the last one and
    // counts as unique.
    EXPECT_FALSE(second->isUnique());
    EXPECT_TRUE(third->isUnique());

    const observer_ptr<Object> removed = first;
    parent->removeObject("a", 0);
    parent->removeObject(third);
    // By now second is the sole a left, at index 0, so index 1 names nothing and the call has no
    // effect.
    parent->removeObject("a", 1);
    EXPECT_EQ(removed, nullptr);
    EXPECT_EQ(parent->getObject("a"), second);
    EXPECT_TRUE(second->isUnique());
    EXPECT_EQ(parent->getObjects().size(), 2u);
}

TEST(Component, RemovesAChildThatWasRenamed) {
    const ref_ptr<Component> parent = new Component;
    Object* child = addChild(parent, "old");
    Object* other = addChild(parent, "new");
    child->setName("new");
    // The child was added as "old" but is now called "new". Removal must clear its entry without
    // touching the other child of that name.
    parent->removeObject(child);

    EXPECT_EQ(parent->getObject("old"), nullptr);
    EXPECT_EQ(parent->getNumObjects("new"), 1u);
    EXPECT_EQ(parent->getObject("new"), other);
}

TEST(Component, SharesAChildWithoutDisturbingItsOtherParent) {
    const ref_ptr<Component> owner = new Component("owner");
    Object* shared = addChild<Object>(owner, "a");
    Object* namesake = addChild<Object>(owner, "a");

    for (const bool isDestroyed : {false, true}) {
        ref_ptr<Component> borrower = new Component("borrower");
        // Passing false lends the child without making the borrower its context.
        borrower->addObject(shared, false);
        EXPECT_EQ(borrower->getNumObjects("a"), 1u);
        // A second a in the borrower makes the removal of shared matter for the indices there,
        // while those in owner must stay as they are.
        addChild(borrower, "a");
        // Both ways of giving up a borrowed child are tried, one in each round.
        isDestroyed ? borrower.reset() : borrower->removeObject(shared);

        EXPECT_EQ(shared->getContext(), owner);
        EXPECT_EQ(owner->getObject("a", 1), namesake);
    }

    ref_ptr<Component> copy = new Component(*owner);
    const ref_ptr<Component> assigned = new Component;
    const ref_ptr<Object> replaced = addChild(assigned, "replaced");
    *assigned = *copy;
    // The copies share the children and do not clone them, so shared outlives the copy and keeps
    // owner as its context, while the child that was replaced loses its own.
    copy = nullptr;
    EXPECT_EQ(assigned->getResource("a"), shared);
    EXPECT_EQ(shared->getContext(), owner);
    EXPECT_EQ(replaced->getContext(), nullptr);
}

TEST(Component, RebindsOnEveryChangeWhileTheSwitchIsOn) {
    std::string trace;
    const ref_ptr<Component> parent = new Component;
    const ref_ptr<Rebinder> a = new Rebinder("a", trace);
    const ref_ptr<Rebinder> b = new Rebinder("b", trace);
    {
        // Within this scope neither adding a child nor calling rebind leaves a trace.
        const RebindScope off(false);
        parent->addObject(a);
        parent->rebind();
    }
    parent->addObject(b);
    // The new child b is rebound on its own first, followed by the parent's pass over a and b.
    EXPECT_EQ(std::exchange(trace, ""), "bab");
    parent->removeObject(a);
    // After a removal the parent's remaining child comes first, and then the removed one. Removing
    // everything at once rebinds nothing.
    EXPECT_EQ(std::exchange(trace, ""), "ba");
    parent->removeAllObjects();
    EXPECT_EQ(trace, "");
    EXPECT_EQ(b->getContext(), nullptr);
}

TEST(Component, StartsARebindOverWhenAChildChangesTheTree) {
    std::string trace;
    const ref_ptr<Component> parent = new Component;
    auto* b = new Rebinder("b", trace);
    for (Object* child : {new Rebinder("a", trace), b, new Rebinder("c", trace)})
        parent->addObject(child);
    const auto pass = [&](std::function<void()> action) {
        trace.clear();
        b->once = std::move(action);
        parent->rebind();
        return trace;
    };

    // The pass reaches a and b, whose callback asks for another rebind. The running pass then
    // starts over with a, b, c and does not go on to c a second time.
    EXPECT_EQ(pass([&] { parent->rebind(); }), "ababc");
    EXPECT_THROW(pass([] { throw std::runtime_error(""); }), std::runtime_error);
    // The exception above must not leave a pass marked as running, or this one would be
    // incomplete.
    EXPECT_EQ(pass({}), "abc");
    // After a and b, the removal rebinds b once more on its own, and the restarted pass covers a
    // and c.
    EXPECT_EQ(pass([&] { parent->removeObject(b); }), "abbac");
}

TEST(Component, IsWalkedDepthFirst) {
    const ref_ptr<Component> top = new Component("top");
    Component* a = addChild(top, "a");
    Object* b = addChild<Object>(a, "b");
    Component* c = addChild(a, "c");
    Component* d = addChild(top, "d");

    std::vector<Object*> visited;
    CallbackComponentVisitor visitor([&](Object* object) { visited.push_back(object); });
    top->traverse(&visitor);
    EXPECT_THAT(visited, ElementsAre(a, b, c, d));

    VectorPOD<Object*> found;
    // Results are appended to what the vector already holds. A null class matches nothing, false
    // stops at the direct children (a, d), and true goes deeper (a, c, d).
    top->getObjects(found, nullptr, true);
    top->getObjects(found, Component::ClassModel(), false);
    top->getObjects(found, Component::ClassModel(), true);
    EXPECT_THAT(found, ElementsAre(a, d, a, c, d));

    // Removing children during the walk must not make it skip a sibling: d has to be reached after
    // a is gone.
    CallbackComponentVisitor remover([&](Object* object) { top->removeObject(object); });
    top->traverse(&remover);
    EXPECT_TRUE(top->getObjects().empty());
}

TEST(Component, CompletesAsFarAsAllMatchesAgree) {
    const ref_ptr<Component> parent = new Component;
    for (const char* name : {"Pab", "Pcd", "Pabc", "Pab", "Quux", "gone"})
        addChild(parent, name);
    parent->removeObject("gone");

    Vector<VyrString> matches;
    // The result is the longest common start of the matches: Pab and Pabc share "Pab", and Pab and
    // Pcd just "P". A prefix without matches comes back unchanged, as "g" does once that child is
    // removed.
    for (const auto& [prefix, expected] : {std::pair("Q", "Quux"), {"g", "g"}, {"Pa", "Pab"}, {"P", "P"}})
        EXPECT_EQ(parent->autoComplete(prefix, matches), expected);
    // Each call starts the list afresh, so this is the result for "P" alone, sorted and with the
    // second Pab dropped.
    EXPECT_THAT(matches, ElementsAre("Pab", "Pabc", "Pcd"));
}

} // namespace
} // namespace vyr
