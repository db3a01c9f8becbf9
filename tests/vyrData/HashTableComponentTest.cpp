/*
 * Loads hash table components from XML descriptions and checks their bucket layout, their refusals
 * and what a copy shares. The fixture wraps a text of attributes in a HashTable element and finds
 * the result by name, so a description that is meant to load has to say name='table'. The checks
 * then reach the same parts in two ways, through the typed getters and through the named children,
 * and both have to lead to the same objects.
 */
#include <vyr/object/Model.h>
#include <vyrData/HashTableComponent.h>

#include "support/Descriptions.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace vyr {
namespace {

using test::failureOf;
using testing::HasSubstr;

class HashTableComponents : public test::DescriptionTest {
protected:
    // The scene dies with this call, so the returned ref_ptr is what keeps the table alive. An
    // object of another class comes back as null from the dynamic_cast.
    ref_ptr<AbstractHashTableComponent> loadTable(const std::string& attributes) {
        const ref_ptr<Component> scene = loadChildren("<HashTable " + attributes + "/>");
        return dynamic_cast<AbstractHashTableComponent*>(scene->getObject("table"));
    }
};

// Keeps the order of the children, which the ElementsAre checks depend on.
std::vector<std::string> childrenOf(const Component& component) {
    std::vector<std::string> names;
    for (const ref_ptr<Object>& child : component.getObjects())
        names.push_back(child->getName().str());
    return names;
}

TEST_F(HashTableComponents, SizeTheirBucketsByTheFormatsAndStartEmpty) {
    // A bucket is larger than its key and value together: two 32-bit integers need 8 bytes but get
    // 16.
    const struct {
        const char* keyType;
        const char* valueType;
        std::size_t bucketSize;
    } cases[] = {
        {"Int:32bit", "Int:32bit", 16}, {"Int:32bit", "Real", 16}, {"Int", "Real", 24}, {"Int:8bit", "Bool", 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keyType) + ", " + c.valueType);
        const ref_ptr<AbstractHashTableComponent> table =
            loadTable(std::string("name='table' keyType='") + c.keyType + "' valueType='" + c.valueType + "'");
        ASSERT_TRUE(table);
        EXPECT_EQ(table->getModel(), AbstractHashTableComponent::ClassModel());
        EXPECT_EQ(table->getModel()->getName(), "HashTable");
        EXPECT_THAT(childrenOf(*table), testing::ElementsAre("numFilled", "maxProbeLength", "buckets"));
        EXPECT_EQ(table->getNumFilled().get(), 0);
        EXPECT_EQ(table->getMaxProbeLength().get(), 0);

        vyrData::Buffer* buckets = table->getBucketBuffer();
        ASSERT_EQ(table->getObject("buckets"), buckets);
        EXPECT_EQ(buckets->getFormat()->getSize(), c.bucketSize);
        EXPECT_EQ(buckets->size(), 0);
        EXPECT_EQ(table->getResource(Path("buckets.numElements")), buckets->getNumElementsValue());
    }
}

// In the fourth case both types are unknown and the message names the key's, so the key type has
// to be looked up first.
TEST_F(HashTableComponents, RefuseAnElementThatNamesTooLittle) {
    const std::pair<const char*, const char*> cases[] = {
        {"keyType='Int' valueType='Int'", "Must specify a name for the hash table!"},
        {"name='table' valueType='Int'", "Must specify a key type for the hash table!"},
        {"name='table' keyType='Int'", "Must specify a value type for the hash table!"},
        {"name='table' keyType='Nonsense' valueType='Rubbish'", "No format with name 'Nonsense'"},
        {"name='table' keyType='Int' valueType='Real:16bit'", "No format with name 'Real:16bit'"}};
    for (const auto& [attributes, message] : cases)
        EXPECT_THAT(failureOf([&, text = attributes] { loadTable(text); }), HasSubstr(message)) << attributes;
}

TEST_F(HashTableComponents, ShareTheirBucketsWithACopyThatHasValuesOfItsOwn) {
    ref_ptr<AbstractHashTableComponent> table = loadTable("name='table' keyType='Int' valueType='Int'");
    table->getNumFilled().set(5u);
    table->getMaxProbeLength().set(2u);

    const ref_ptr<AbstractHashTableComponent> copy = new AbstractHashTableComponent(*table);
    EXPECT_EQ(copy->getBucketBuffer(), table->getBucketBuffer());
    EXPECT_EQ(copy->getObject("numFilled"), &copy->getNumFilled());
    EXPECT_EQ(copy->getNumFilled().get(), 5);
    EXPECT_EQ(copy->getMaxProbeLength().get(), 2);

    // The check after the assignment would show a child that was left over or entered twice.
    const ref_ptr<AbstractHashTableComponent> assigned = new AbstractHashTableComponent("other");
    *assigned = *table;
    EXPECT_THAT(childrenOf(*assigned), testing::ElementsAre("numFilled", "maxProbeLength", "buckets"));
    EXPECT_EQ(assigned->getObject("maxProbeLength"), &assigned->getMaxProbeLength());
    EXPECT_EQ(assigned->getMaxProbeLength().get(), 2);

    // Noted before the table goes, and later compared with what the copy still holds.
    vyrData::Buffer* buckets = table->getBucketBuffer();
    table = nullptr;
    EXPECT_EQ(copy->getObject("buckets"), buckets);
    EXPECT_EQ(copy->getNumFilled().get(), 5) << "the copy outlives the table";
}

} // namespace
} // namespace vyr
