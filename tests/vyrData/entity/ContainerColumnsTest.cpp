/*
 * Tests entity columns whose rows are containers. A vector row owns a block of elements taken from
 * an ArrayAllocator, while an array row is a view into an element buffer that the column gives out
 * as "elements". The tests reach both through a column's CpuBuffer and follow the elements while
 * instances are copied and destroyed and buffers grow.
 */
#include <vyrData/Array.h>

#include "vyrData/entity/Bodies.h"

#include <gmock/gmock.h>

#include <stdexcept>

namespace vyrData::test {
namespace {

using testing::ElementsAre;
using vyr::ref_ptr;

// Adds the entity Net, with a vector and an array column, to the Body that the base constructor
// has already described and loaded.
class ContainerColumnsTest : public BodyTest {
protected:
    ContainerColumnsTest() {
        describe("world.Net", R"(
            <Entity name="Net">
                <Attribute.Vector name="links" type="UInt" format="32bit"/>
                <Attribute.Array name="knots" type="Real" persistency="frame"/>
            </Entity>)",
                 "vyrEntity");
        m_net = getEntity(vyr::Path("world.Net"));
    }

    EntityModel* m_net = nullptr;
};

TEST_F(ContainerColumnsTest, DescribeTheirElementsByAnAttributeOfTheirOwn) {
    const auto* links = dynamic_cast<const VectorAttribute*>(m_net->getAttribute("links"));
    const auto* knots = dynamic_cast<const ArrayAttribute*>(m_net->getAttribute("knots"));
    ASSERT_NE(links, nullptr);
    ASSERT_NE(knots, nullptr);
    EXPECT_EQ(links->getType()->getName(), "Vector<UInt:32bit>");
    EXPECT_EQ(knots->getType()->getName(), "Array<Real:64bit>");
    EXPECT_EQ(links->getElementAttribute()->getDefaultFormat(), getFormat("UInt:32bit"));
    // The element attribute has no id of its own but carries that of its vector, so both lead to
    // the same column.
    EXPECT_EQ(links->getElementAttribute()->getId(), links->getId());
    EXPECT_EQ(knots->getPersistency(), Attribute::FRAME);
    EXPECT_EQ(knots->getElementAttribute()->getPersistency(), Attribute::FRAME);
    EXPECT_EQ(knots->getModel(), ArrayAttribute::ClassModel());
}

TEST_F(ContainerColumnsTest, VectorsAreCopiedByContentAndGiveTheirBlocksBack) {
    const ref_ptr<EntityStorage> source = makeStorage(4);
    const ref_ptr<EntityStorage> target = makeStorage(4);
    source->createInstances(2);
    target->createInstances(1);
    Contacts& full = at<Contacts>(source.get(), m_contacts, 0);
    for (std::uint32_t i = 0; i < 20; ++i)
        full.push_back(i * i);
    ArrayAllocator* sourceAllocator = full.allocator().getAllocator();
    ASSERT_NE(sourceAllocator, nullptr);

    // The target already holds one instance, so the copy is a second one; at() turns its id into a
    // row.
    const EntityPtr copy = source->copyInstance(0, target.get());
    const Contacts& copied = at<Contacts>(target.get(), m_contacts, copy.getId());
    EXPECT_EQ(std::vector<std::uint32_t>(copied.begin(), copied.end()),
              std::vector<std::uint32_t>(full.begin(), full.end()));
    // Equal contents would also be seen if both rows shared one block, so the copy must use an
    // allocator other than the source's.
    EXPECT_NE(copied.allocator().getAllocator(), sourceAllocator);
    const std::byte* elements = static_cast<std::byte*>(copied.allocator().getAllocator()->getElementBuffer()->ptr());
    EXPECT_GE(reinterpret_cast<const std::byte*>(copied.ptr()), elements);

    // An empty source empties the target.
    source->copyInstance(1, target.get(), copy.getId());
    EXPECT_TRUE(at<Contacts>(target.get(), m_contacts, copy.getId()).empty());

    // Destroyed instances give their blocks back, also when the count drops.
    EXPECT_GT(sourceAllocator->getNumAllocatedElements(), 0u);
    // Instance 1 was never filled, so instance 0 holds every allocated element and the count must
    // fall to zero.
    source->destroyInstance(0);
    EXPECT_EQ(sourceAllocator->getNumAllocatedElements(), 0u);
    // Id 1 stays valid after the removal, even if its row has changed, because at() looks the row
    // up again.
    at<Contacts>(source.get(), m_contacts, 1).resize(9);
    EXPECT_GT(sourceAllocator->getNumAllocatedElements(), 0u);
    source->clear();
    EXPECT_EQ(sourceAllocator->getNumAllocatedElements(), 0u);
}

TEST_F(ContainerColumnsTest, ArrayViewsFollowTheirElementsAndRefuseToBeCopied) {
    const ref_ptr<EntityStorage> storage = new EntityStorage(m_net, 4);
    storage->createAllCpuBuffers();
    storage->createInstances(2);
    Buffer* column = storage->getBuffer("knots");
    auto* elements = dynamic_cast<Buffer*>(column->getObject("elements"));
    ASSERT_NE(elements, nullptr);
    EXPECT_EQ(elements->size(), 4u);

    CpuBuffer* views = column->getCpuBuffer();
    views->update();
    auto& view = static_cast<Array<double>*>(views->ptr())[1];
    // The first number is the offset into the elements: view[0] is element 1, as the pointer check
    // below confirms.
    view.setBuffer(elements->getCpuBuffer(), {1, 3});
    view[0] = 5.0;
    views->commit();
    // Growing from 4 to 1000 elements may move the memory, so the view has to point into the new
    // block and still find its 5.0 there.
    elements->resize(1000, true);
    const auto& moved = static_cast<Array<double>*>(column->getCpuBuffer()->ptr())[1];
    EXPECT_EQ(moved.ptr(), static_cast<double*>(elements->getCpuBuffer()->ptr()) + 1);
    EXPECT_EQ(moved[0], 5.0);

    // Kept to show that a refused copy leaves no half-made instance behind, neither in the size
    // nor in the instance table.
    const auto before =
        std::vector<std::uint64_t>(storage->getInstanceTable().begin(), storage->getInstanceTable().end());
    EXPECT_THROW(storage->copyInstance(1, storage.get()), std::invalid_argument);
    EXPECT_EQ(storage->size(), 2u);
    EXPECT_EQ(std::vector<std::uint64_t>(storage->getInstanceTable().begin(), storage->getInstanceTable().end()),
              before);
    const ref_ptr<EntityStorage> copy = new EntityStorage(m_net, 4);
    EXPECT_THROW(copy->copy(storage.get()), std::invalid_argument);
    EXPECT_EQ(copy->size(), 0u);
}

// The allocator decides how many elements there are; a description that sets their count must not lose any.
TEST_F(ContainerColumnsTest, VectorsKeepTheirElementsWhenTheElementCountIsSetFromOutside) {
    const auto scene = loadChildren(R"(
        <Storage entity="world.Net" name="nets">
            <Value instance="links.elements.numElements" value="1"/>
        </Storage>)");
    auto* storage = dynamic_cast<EntityStorage*>(scene->getObject("nets"));
    ASSERT_NE(storage, nullptr);
    storage->createAllCpuBuffers();
    const Attribute* links = m_net->getAttribute("links");
    using Links = vyrData::Vector<std::uint32_t, ArrayAllocator::Proxy>;
    // Each round adds a row and then five elements to every row so far, so vectors have to grow
    // while others lie beside them. In the end 180 elements exist, though the description asked
    // for 1.
    for (std::uint32_t round = 0; round < 8; ++round) {
        storage->createInstance();
        CpuBuffer* rows = storage->getBuffer(links)->getCpuBuffer();
        for (std::size_t row = 0; row < storage->size(); ++row) {
            rows->update();
            for (std::uint32_t k = 0; k < 5; ++k)
                static_cast<Links*>(rows->ptr())[row].push_back(round * 10 + k);
            rows->commit();
        }
    }
    CpuBuffer* rows = storage->getBuffer(links)->getCpuBuffer();
    rows->update();
    for (std::size_t row = 0; row < storage->size(); ++row) {
        const Links& vector = static_cast<const Links*>(rows->ptr())[row];
        // Row r is filled from round r to round 7. Row 2 thus has 5 * 6 = 30 elements, and its
        // element 7 comes from round 3 with k = 2, which makes 32.
        ASSERT_EQ(vector.size(), 5 * (8 - row)) << row;
        for (std::size_t i = 0; i < vector.size(); ++i)
            ASSERT_EQ(vector[i], (row + i / 5) * 10 + i % 5) << row << ' ' << i;
    }
}

} // namespace
} // namespace vyrData::test
