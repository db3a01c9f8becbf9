/*
 * Tests EntityPtr, which names an instance by its storage and id and looks up the row when needed.
 * Rows change when instances are destroyed, because the last row fills the gap, while ids stay
 * with their instances, so the tests destroy instances and then compare ids with rows. They also
 * cover pointers without a row, conversion to rows and text, and the default storages that each
 * thread keeps for an entity.
 */
#include <vyr/Logger.h>
#include <vyr/scheduler/Thread.h>

#include "support/LogCapture.h"
#include "vyrData/entity/Bodies.h"

#include <gmock/gmock.h>

#include <sstream>

namespace vyrData::test {
namespace {

using testing::HasSubstr;
using vyr::ref_ptr;
using vyr::VyrString;

class EntityPtrTest : public BodyTest {};

TEST_F(EntityPtrTest, NamesAnInstanceByItsIdAndFindsItsRowAgain) {
    const EntityPtr null;
    EXPECT_FALSE(null.isValid());
    EXPECT_TRUE(!null);
    // 4294967295, the largest 32-bit unsigned value, stands for both "no id" and "no row".
    EXPECT_EQ(null.getId(), 4294967295u);
    EXPECT_EQ(null.getIndex(), 4294967295u);
    EXPECT_EQ(null.getType(), nullptr);
    std::ostringstream text;
    null.print(text);
    EXPECT_EQ(text.str(), "--== EntityInstance: NULL (id: 4294967295) ==--\n");

    const ref_ptr<EntityStorage> storage = makeStorage(8);
    storage->createInstances(4);
    EntityPtr third(storage.get(), 2);
    EXPECT_TRUE(third);
    EXPECT_EQ(third.getType(), m_body);
    EntityPtr stale = third;
    // Id 3 leaves the last row and moves into row 0. Id 2 keeps row 2, so pointers to it stay
    // right.
    storage->destroyInstance(0);
    EXPECT_EQ(stale.getIndex(), 2u);
    EXPECT_EQ(stale.calculateIndex(), 2u);
    EntityPtr last(storage.get(), 3);
    EXPECT_EQ(last.getIndex(), 0u);
    EXPECT_EQ(stale, third);
    EXPECT_NE(last, third);
    EntityPtr copy = last;
    // Rows 0 to 2 now hold the ids 3, 1 and 2. Id 2 is in the last row, so nothing moves and id 3
    // stays in row 0.
    storage->destroyInstance(2);
    EXPECT_EQ(copy.calculateIndex(), 0u);
    EXPECT_EQ(copy, last);

    last.destroy();
    EXPECT_FALSE(last);
    // Destroying makes the pointer null but leaves its id readable. A second destroy() is refused
    // because the storage is gone from it.
    EXPECT_EQ(last.getId(), 3u);
    EXPECT_THAT(vyr::test::failureOf([&] { last.destroy(); }),
                HasSubstr("Can not destroy the instance of a null EntityPtr"));
    // The ids 0, 2 and 3 are free at this point, and the one freed last is handed out again first.
    EXPECT_EQ(storage->createInstance().getId(), 3u);

    std::ostringstream shortForm;
    shortForm << EntityPtr(storage.get(), 1);
    std::ostringstream address;
    address << '(' << storage.get() << ", 1)";
    EXPECT_EQ(shortForm.str(), address.str());
}

TEST_F(EntityPtrTest, AnIdThatItsStorageNeverHandedOutHasNoRow) {
    const ref_ptr<EntityStorage> storage = makeStorage(8);
    storage->createInstances(2);
    EntityPtr far(storage.get(), 100000);
    EXPECT_EQ(far.getIndex(), 4294967295u);
    EXPECT_EQ(far.calculateIndex(), 4294967295u);

    std::uint32_t row = 7;
    transform(&row, getFormat("EntityPtr:IndexOnly"), &far, getFormat("EntityPtr"), 1);
    EXPECT_EQ(row, 4294967295u);
    std::ostringstream text;
    far.print(text);
    std::ostringstream expected;
    expected << "--== EntityInstance: Body (storage: " << storage.get()
             << ", id: 100000, index: 4294967295) ==--\n--== END ==--\n";
    EXPECT_EQ(text.str(), expected.str());

    // Reading the row of an unknown id gives the mark for "no row", but destroying or copying it
    // must fail and leave both instances as they were.
    EXPECT_THAT(vyr::test::failureOf([&] { far.destroy(); }), HasSubstr("not live"));
    EXPECT_THAT(vyr::test::failureOf([&] { (void)far.copy(storage.get()); }), HasSubstr("not live"));
    EXPECT_EQ(storage->size(), 2u);
    storage->verifyConsistency();
}

TEST_F(EntityPtrTest, PrintsEveryAttributeOfItsInstance) {
    const ref_ptr<EntityStorage> storage = makeStorage(4);
    const EntityPtr body = storage->createInstance();
    // Differs from the default mass of 1, so the text must come from the instance's own row.
    put(storage.get(), m_mass, 0, 2.5);
    std::ostringstream text;
    body.print(text);
    std::ostringstream expected;
    // The storage's address changes from run to run and is therefore put in here. The vector has
    // no elements, so its line ends after the colon and space, and the shared gravity is listed
    // like the others.
    expected << "--== EntityInstance: Body (storage: " << storage.get() << ", id: 0, index: 0) ==--\n"
             << "  * instance (EntityPtr): " << static_cast<const void*>(storage.get()) << ":0\n"
             << "  * mass (Real): 2.5\n"
             << "  * position (Vec3): 0.000000, 0.000000, 0.000000\n"
             << "  * label (String): " << NOBODY << '\n'
             << "  * contacts (Vector<UInt:32bit>): \n"
             << "  * gravity (Real): 9.81\n"
             << "--== END ==--\n";
    EXPECT_EQ(text.str(), expected.str());
}

TEST_F(EntityPtrTest, ConvertsToRowsOfOneStorageAndToText) {
    const ref_ptr<EntityStorage> storage = makeStorage(8);
    storage->createInstances(6);
    // Id 5 moves from the last row into row 1, so the ids 3 and 5 become the rows 3 and 1, with
    // the null pointer between them giving "no row".
    storage->destroyInstance(1);
    const EntityPtr pointers[] = {EntityPtr(storage.get(), 3), EntityPtr(), EntityPtr(storage.get(), 5)};
    std::uint32_t rows[3] = {};
    transform(rows, getFormat("EntityPtr:IndexOnly"), pointers, getFormat("EntityPtr"), 3);
    EXPECT_EQ(rows[0], 3u);
    EXPECT_EQ(rows[1], 4294967295u);
    EXPECT_EQ(rows[2], 1u);
    EXPECT_EQ(pointers[2].getIndex(), 1u);

    const ref_ptr<EntityStorage> other = makeStorage(8);
    // Sets this storage apart in the message; the other one has no name set and appears under that
    // of its entity.
    other->setName("others");
    other->createInstance();
    const EntityPtr mixed[] = {EntityPtr(storage.get(), 3), EntityPtr(other.get(), 0)};
    std::uint32_t untouched[2] = {7, 7};
    EXPECT_THAT(vyr::test::failureOf(
                    [&] { transform(untouched, getFormat("EntityPtr:IndexOnly"), mixed, getFormat("EntityPtr"), 2); }),
                HasSubstr("Index-only format of EntityPtrs requires that all EntityPtrs points to the same Storage, "
                          "got @others and @Body."));
    // The first pointer is valid by itself, yet its row is not written, so a refused conversion
    // leaves the output alone.
    EXPECT_EQ(untouched[0], 7u);

    EntityPtr seven;
    // An id can be set without a storage, and the text then shows a null address before the 7.
    seven.setId(7);
    VyrString texts[2];
    const EntityPtr sources[] = {seven, EntityPtr(storage.get(), 2)};
    transform(texts, getFormat("EntityPtr:ascii"), sources, getFormat("EntityPtr"), 2);
    EXPECT_EQ(texts[0], VyrString::format("%p:7", nullptr));
    EXPECT_EQ(texts[1], VyrString::format("%p:2", static_cast<void*>(storage.get())));
}

TEST_F(EntityPtrTest, EachThreadHasItsOwnDefaultStorages) {
    int created = 0;
    const vyr::Callback1<EntityStorage*> listener = [&](EntityStorage*) { ++created; };
    vyr::Thread::shapeGroupStorageCreationEvent.addCallback(&listener);
    describe("Physics.Geometry.ShapeGroup", "<Entity name='ShapeGroup'/>", "vyrEntity");
    EntityModel* shapes = getEntity(vyr::Path("Physics.Geometry.ShapeGroup"));

    EntityStorage* mine = m_body->getDefaultStorage();
    EXPECT_EQ(m_body->getDefaultStorage(), mine);
    EXPECT_EQ(vyr::Thread::getMainThread()->getDefaultStorage(m_body), mine);
    EXPECT_TRUE(mine->hasCreatedCpuBuffers());
    EXPECT_EQ(mine->capacity(), 64u);
    EXPECT_EQ(shapes->getDefaultStorage(), shapes->getDefaultStorage());
    // The listener has heard of the ShapeGroup storage once: not of the Body storage made before
    // it, nor of the second request, which returned the same one.
    EXPECT_EQ(created, 1);

    vyr::setNumThreads(2);
    EntityStorage* theirs = vyr::Thread::getThread(1)->getDefaultStorage(m_body);
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(vyr::Thread::getThread(1)->getDefaultStorage(shapes)->getEntity(), shapes);
    EXPECT_EQ(created, 2);
    // The event outlives this test, so it must not keep a pointer to the local listener.
    vyr::Thread::shapeGroupStorageCreationEvent.removeCallback(&listener);

    // A storage outlives its thread.
    const ref_ptr<EntityStorage> kept = theirs;
    // Gives the storage one instance, so that the end of its thread is reported with a size of 1.
    theirs->createInstance();
    vyr::test::LogCapture log(vyr::Notify::NOTIFY_WARNING);
    vyr::test::LogCapture debugLog(vyr::Notify::NOTIFY_DEBUG);
    // Ends thread 1. The warning must be the whole text at its level, so the thread's empty
    // ShapeGroup storage causes none.
    vyr::setNumThreads(1);
    EXPECT_EQ(log.take(), "Leaking storage 'Body' of size 1 in destructor of thread 1\n");
    const std::string goingDown = debugLog.take();
    EXPECT_LT(goingDown.find("Destroying thread 1 "), goingDown.find("Leaking storage")) << goingDown;
    EXPECT_EQ(kept->size(), 1u);
}

} // namespace
} // namespace vyrData::test
