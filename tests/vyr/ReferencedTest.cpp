/*
 * Follows the life of reference-counted objects, from the count kept by ref_ptr to the observers
 * told when an object dies. Most tests hold a Node in a ref_ptr and watch it through an
 * observer_ptr, which turns null at its death. The later ones cover the order of notifications, a
 * handler that postpones deletion, and an object that dies while its count is above zero.
 */
#include <vyr/Mutex.h>
#include <vyr/observer_ptr.h>
#include <vyr/ref_ptr.h>

#include "support/LogCapture.h"
#include "support/Threads.h"

#include <gmock/gmock.h>

#include <memory>
#include <vector>

namespace vyr {
namespace {

struct Node : Referenced {
    ref_ptr<Node> next;
};

TEST(Referenced, DiesWithItsLastReference) {
    ref_ptr<Node> node = new Node;
    const observer_ptr<Node> observer = node;
    ref_ptr<const Referenced> base = node;
    // Assigning a pointer its own object must leave the count at 2, one for node and one for base.
    node = node.get();
    EXPECT_EQ(node->getReferenceCount(), 2);
    // A copy starts with a count of its own at 0, since nobody refers to it yet.
    EXPECT_EQ(Node(*node).getReferenceCount(), 0);

    node = nullptr;
    // Brings the count from 1 to 0 without deleting. It is set back to 1 so that base.reset() can
    // release the last reference in the usual way.
    observer->unreference_nodelete();
    ASSERT_TRUE(observer);
    observer->setReferenceCount(1);
    base.reset();
    EXPECT_FALSE(observer);
}

TEST(Referenced, CanBeReplacedByWhatOnlyItHolds) {
    ref_ptr<Node> node = new Node;
    node->next = new Node;
    const observer_ptr<Node> second = node->next.get();
    // The right side lies inside the object that this assignment destroys. The new object has to
    // be referenced before the old one is released, or both would die.
    node = node->next;
    EXPECT_EQ(node.get(), second.get());
    EXPECT_EQ(node->getReferenceCount(), 1);
}

TEST(Referenced, IsCountedAcrossThreads) {
    const ref_ptr lock = new RefWrapper<Mutex>;
    test::onLibraryThreads(8, [&](int) {
        for (int i = 0; i < 100; ++i)
            const std::vector copies(100, lock);
    });
    EXPECT_EQ(lock->getReferenceCount(), 1);
}

TEST(Referenced, TellsEachObserverOnceAndInOrder) {
    struct Listener : Observer {
        explicit Listener(std::function<void()> action) : onDeath(std::move(action)) {}
        void objectDeleted(void*) override { onDeath(); }
        std::function<void()> onDeath;
    };

    ref_ptr<Node> node = new Node;
    std::string told;
    std::unique_ptr<observer_ptr<Node>> destroyedByFirst;
    // Destroys an observer_ptr that stands later in the same list, so the list changes while the
    // observers are being told.
    Listener first([&] { told += 'a', destroyedByFirst.reset(); });
    Listener removed([&] { told += 'b'; });
    Listener last([&] { told += 'c'; });
    node->addObserver(&first);
    destroyedByFirst = std::make_unique<observer_ptr<Node>>(node.get());
    // Adding first again has no effect: it is told once and keeps its place before last.
    for (Listener* listener : {&removed, &last, &first})
        node->addObserver(listener);
    node->removeObserver(&removed);
    node->removeObserver(&removed);

    const ref_ptr<Node> other = new Node;
    observer_ptr<Node> movedOn = node.get();
    // Moving on ends the watch on the first node, whose death must then leave this pointer alone.
    movedOn = observer_ptr<Node>(other.get());

    node = nullptr;
    EXPECT_EQ(told, "ac");
    EXPECT_EQ(movedOn.get(), other.get());
}

TEST(Referenced, ADeleteHandlerTakesOver) {
    struct Postponer : DeleteHandler {
        ~Postponer() override { Postponer::flush(); }
        void requestDelete(const Referenced* object) override { pending = object; }
        // Empties pending before the object is deleted, so a later flush cannot delete it again.
        void flush() override { doDelete(std::exchange(pending, nullptr)); }
        const Referenced* pending = nullptr;
    };

    auto* handler = new Postponer;
    Referenced::setDeleteHandler(handler);
    // Setting the handler that is already in place must not destroy it, as the request below still
    // goes to it.
    Referenced::setDeleteHandler(handler);
    // The only reference is gone at the end of this statement, so the object lives on just because
    // the handler holds it back.
    const observer_ptr<Node> observer = ref_ptr(new Node).get();
    EXPECT_TRUE(observer);

    Referenced::setDeleteHandler(nullptr);
    EXPECT_FALSE(observer);
}

TEST(Referenced, DyingWhileReferencedIsReportedWithoutThrowing) {
    test::LogCapture log(Notify::NOTIFY_ERROR);
    observer_ptr<Node> observer;
    {
        Node node;
        // The node is on the stack and dies at the closing brace whatever its count is. The report
        // comes from a destructor, where an exception would end the process, and it names
        // Referenced because the Node part is already gone by then.
        node.setReferenceCount(2);
        observer = &node;
    }
    EXPECT_FALSE(observer);
    EXPECT_THAT(log.take(),
                testing::MatchesRegex("Deleting still referenced object 0x[0-9a-f]+ of type '.*Referenced.*'\n"
                                      " {9}the final reference count was 2, memory corruption possible.\n"));
}

} // namespace
} // namespace vyr
