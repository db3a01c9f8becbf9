/*
 * Tests how entities are read from XML, inherit from each other and change after they are in use.
 * Descriptions registered with describe() are loaded by path through getEntity(), which brings in
 * the base entities too, while loadElement() reads an element directly, either as a new entity or
 * as an addition to an existing one. Many checks rest on one rule: an attribute's id is its index
 * in the entity's list, with inherited attributes first, so an addition to a base shifts the ids
 * in derived entities and their storages must follow.
 */
#include <vyr/device/CpuDevice.h>
#include <vyr/value/Pointer.h>
#include <vyrData/Buffer.h>
#include <vyrData/CpuBuffer.h>
#include <vyrData/entity/EntityModel.h>
#include <vyrData/entity/EntityStorage.h>

#include <vyr/Init.h>
#include <vyr/Initializer.h>

#include "support/ChildProcess.h"
#include "support/Descriptions.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>

#include <sstream>

namespace vyrData {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using vyr::Path;
using vyr::ref_ptr;
using vyr::test::failureOf;

std::vector<std::string> namesOf(const EntityModel* entity) {
    std::vector<std::string> names;
    for (const Attribute* attribute : entity->getAttributes())
        names.push_back(attribute->getName().str());
    return names;
}

/// Every attribute sits at the index of its id.
void expectNumbered(const EntityModel* entity) {
    for (std::size_t id = 0; id < entity->getAttributes().size(); ++id)
        EXPECT_EQ(entity->getAttributes()[id]->getId(), id) << entity->getName() << " " << id;
}

class EntityModelTest : public vyr::test::DescriptionTest {
protected:
    /// Loads an "Entity" element that is not in a file.
    EntityModel* loadElement(const char* xml) {
        m_document.Clear();
        m_document.Parse(xml);
        // If loading throws, the assignment does not happen and m_loaded still holds the entity of
        // the call before.
        m_loaded = EntityModel::load(m_document.RootElement(), nullptr);
        // The plain pointer is backed by m_loaded, so the next successful call may end the life of
        // an entity that nothing else holds.
        return m_loaded.get();
    }

    vyr::TiXmlDocument m_document;
    ref_ptr<EntityModel> m_loaded;
};

// Needs a process of its own, since the root entity must still be missing when the test begins and
// start-up then creates it for the whole process.
TEST(RootEntity, IsMadeAtStartUpAfterTheClockAndBeforeTheMainThread) {
    vyr::test::inFreshProcess([] {
        EXPECT_EQ(EntityModel::instanceAttribute, nullptr);
        vyr::test::LogCapture log;
        vyrCore::init();
        const std::string text = log.take();
        // Each line has to be found strictly after the one before. Starting from 0 also means that
        // the first line must have some log text ahead of it.
        std::size_t previous = 0;
        for (const char* line : {"[0] Executing: src/vyr/Timer.cpp\n",
                                 "[1] Executing: src/vyrData/entity/EntityModel.cpp\n", "==> Creating entity Entity\n",
                                 "  instance (EntityPtr)\n", "[2] Executing: src/vyr/scheduler/Thread.cpp\n"}) {
            const std::size_t at = text.find(line);
            ASSERT_NE(at, std::string::npos) << line;
            EXPECT_GT(at, previous) << line;
            previous = at;
        }
        const Attribute* instance = EntityModel::instanceAttribute;
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->getName(), "instance");
        EXPECT_EQ(instance->getId(), 0u);
        EXPECT_EQ(instance->getEntity()->getName(), "Entity");
        EXPECT_EQ(instance->getEntity()->getParent(), nullptr);
        EXPECT_EQ(instance->getDefaultFormat(), getFormat("EntityPtr"));
        EXPECT_EQ(instance->getPersistency(), Attribute::DYNAMIC);
        EXPECT_EQ(instance->getNumElements(), nullptr);
        EXPECT_EQ(instance->getModel(), Attribute::ClassModel());
        // The instance attribute is of the plain Attribute class, so code that looks for scalar
        // attributes by a cast passes it by.
        EXPECT_EQ(dynamic_cast<const ScalarAttribute*>(instance), nullptr);
    });
}

TEST_F(EntityModelTest, InheritsTheAttributesOfItsBaseFirst) {
    describe("zoo.Animal", R"xml(
        <Entity name="Animal">
            <Attribute.Scalar name="mass" type="Real" value="2"/>
            <Attribute.Shared name="gravity" type="Vec3" value="Vec3(0, 0, -9.81)"/>
            <Attribute.Pointer name="owner"/>
            <Attribute.Scalar name="label" type="String" value="none"/>
            <Attribute.Scalar name="legs" type="Int" numElements="4"/>
        </Entity>)xml",
             "vyrEntity");
    describe("zoo.Bird", R"(
        <Entity name="Bird" source="Animal">
            <Attribute.Scalar name="wingspan" type="Real"/>
        </Entity>)",
             "vyrEntity");

    // Asking for the derived entity is enough: its source "Animal" is resolved to zoo.Animal and
    // becomes its parent.
    EntityModel* bird = getEntity(Path("zoo.Bird"));
    ASSERT_NE(bird, nullptr);
    EntityModel* animal = bird->getParent();
    ASSERT_EQ(animal, getEntity(Path("zoo.Animal")));
    EXPECT_EQ(animal->getParent()->getName(), "Entity");
    EXPECT_EQ(animal->getParent()->getParent(), nullptr);
    EXPECT_EQ(bird->getModel(), EntityModel::ClassModel());
    EXPECT_TRUE(bird->isCompatible(animal));

    EXPECT_THAT(namesOf(animal), ElementsAre("instance", "mass", "gravity", "owner", "label", "legs"));
    EXPECT_THAT(namesOf(bird), ElementsAre("instance", "mass", "gravity", "owner", "label", "legs", "wingspan"));
    expectNumbered(bird);
    EXPECT_EQ(animal->getAttributes()[0], EntityModel::instanceAttribute);
    // Inherited attributes are the very same objects and not copies, so a change to one is seen by
    // the base and the derived entity alike.
    for (std::size_t id = 0; id < animal->getAttributes().size(); ++id)
        EXPECT_EQ(bird->getAttributes()[id], animal->getAttributes()[id]);
    EXPECT_EQ(bird->getAttribute("wingspan")->getEntity(), bird);
    // An inherited attribute still names the entity that declared it, which is why its full name
    // is Animal.mass even when it is found through Bird.
    EXPECT_EQ(bird->getAttribute("mass")->getEntity(), animal);
    EXPECT_EQ(bird->getAttribute("mass")->fullName(), "Animal.mass");
    EXPECT_EQ(bird->getAttribute("nothing"), nullptr);
    EXPECT_THAT(animal->getChildEntities(), ElementsAre(bird));

    // The derived entity finds an inherited attribute by its name, through a pointer.
    const auto* pointer = dynamic_cast<vyr::Pointer<Attribute>*>(bird->getObject("mass"));
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->get(), animal->getAttribute("mass"));
    EXPECT_EQ(bird->getResource(Path("mass"), Attribute::ClassModel()), animal->getAttribute("mass"));

    EXPECT_NE(dynamic_cast<SharedAttribute*>(animal->getAttribute("gravity")), nullptr);
    EXPECT_NE(dynamic_cast<PointerAttribute*>(animal->getAttribute("owner")), nullptr);
    // The element count is kept as a 64-bit unsigned value behind an untyped pointer, so it has to
    // be read with exactly this type.
    EXPECT_EQ(*static_cast<const std::uint64_t*>(animal->getAttribute("legs")->getNumElements()->ptr()), 4u);

    // Shared attributes take no room, and the element count does not count.
    EXPECT_EQ(bird->getNumBytes(), 16u + 8 + 8 + sizeof(vyr::VyrString) + 8 + 8);
    // The root entity has the instance column alone, so its row is as large as one EntityPtr.
    EXPECT_EQ(animal->getParent()->getNumBytes(vyr::CpuDevice::instance()), sizeof(EntityPtr));
}

TEST_F(EntityModelTest, AnAttributeAddedToABaseLaterReachesEveryDerivedEntityAndStorage) {
    describe("farm.Plant", R"(<Entity name="Plant"><Attribute.Scalar name="height" type="Real"/></Entity>)",
             "vyrEntity");
    describe("farm.Tree", R"(
        <Entity name="Tree" source="farm.Plant">
            <Attribute.Scalar name="rings" type="Int" value="7"/>
            <Attribute.Scalar name="kind" type="String" value="a kind of tree with a long name"/>
            <Attribute.Vector name="leaves" type="UInt" format="32bit"/>
        </Entity>)",
             "vyrEntity");
    describe("farm.Oak", R"(<Entity name="Oak" source="Tree"><Attribute.Scalar name="acorns" type="Int"/></Entity>)",
             "vyrEntity");
    // Loading Oak first pulls in Tree and Plant through their sources, so all three are linked
    // before the storages are made.
    EntityModel* oak = getEntity(Path("farm.Oak"));
    EntityModel* tree = getEntity(Path("farm.Tree"));
    EntityModel* plant = getEntity(Path("farm.Plant"));

    const ref_ptr<EntityStorage> trees = new EntityStorage(tree, 4);
    trees->createAllCpuBuffers();
    // This storage is made without creating its CPU copies, so the later addition is tested on a
    // storage that may have no column to show.
    const ref_ptr<EntityStorage> lazy = new EntityStorage(tree, 4);
    for (int i = 0; i < 3; ++i) {
        trees->createInstance();
        lazy->createInstance();
    }
    auto* rings = static_cast<std::int64_t*>(trees->getCpuBuffer(tree->getAttribute("rings"))->ptr());
    // 42 differs from the default of 7, so a column that was made anew or mixed up with another
    // would be noticed.
    rings[1] = 42;
    trees->getCpuBuffer(tree->getAttribute("rings"))->commit();

    // With "instance" in place of "name" the element extends the entity at that path, and load()
    // returns that same entity.
    loadElement(R"(<Entity instance="farm.Plant"><Attribute.Scalar name="age" type="Real" value="3"/></Entity>)");
    EXPECT_EQ(m_loaded, plant);
    EXPECT_THAT(namesOf(plant), ElementsAre("instance", "height", "age"));
    // The new attribute takes id 2, right after Plant's own, and moves Tree's along: rings from 2
    // to 3, kind from 3 to 4 and leaves from 4 to 5.
    EXPECT_THAT(namesOf(tree), ElementsAre("instance", "height", "age", "rings", "kind", "leaves"));
    EXPECT_THAT(namesOf(oak), ElementsAre("instance", "height", "age", "rings", "kind", "leaves", "acorns"));
    expectNumbered(oak);
    // The attribute of a vector's elements repeats the vector's id, so it has to be renumbered
    // together with it.
    EXPECT_EQ(dynamic_cast<VectorAttribute*>(tree->getAttribute("leaves"))->getElementAttribute()->getId(), 5u);

    // Each column is still found at its attribute's id, and the new one has its default value.
    for (EntityStorage* storage : {trees.get(), lazy.get()}) {
        for (const Attribute* attribute : tree->getAttributes()) {
            SCOPED_TRACE(attribute->getName().str());
            // A missing column is accepted for the lazy storage, but not for the one whose CPU
            // copies were all created.
            CpuBuffer* column = storage->getCpuBuffer(attribute);
            if (column)
                EXPECT_EQ(column->getAbstractBuffer()->getAttribute(), attribute);
            else
                EXPECT_EQ(storage, lazy.get());
        }
    }
    CpuBuffer* ringColumn = trees->getCpuBuffer(tree->getAttribute("rings"));
    ringColumn->update();
    EXPECT_EQ(static_cast<std::int64_t*>(ringColumn->ptr())[1], 42);
    CpuBuffer* ages = trees->getCpuBuffer(plant->getAttribute("age"));
    ASSERT_NE(ages, nullptr);
    ages->update();
    // Row 2 existed before the attribute did, so its value can come from nowhere but the default
    // in the description.
    EXPECT_EQ(static_cast<double*>(ages->ptr())[2], 3.0);
    // The last row fills the gap: row 2 moves to row 0, and row 1 with its 42 stays where it is.
    // The string column must move its long text along in the same way.
    trees->destroyInstance(trees->indexToId(0));
    EXPECT_EQ(static_cast<std::int64_t*>(ringColumn->ptr())[1], 42);
    EXPECT_EQ(*static_cast<vyr::VyrString*>(trees->getCpuBuffer(tree->getAttribute("kind"))->getElement(0)),
              "a kind of tree with a long name");
}

// A storage of plain columns has no rows to renew when it shrinks, until its entity gains a column that owns its rows.
TEST_F(EntityModelTest, ARowLeftByADestroyedInstanceIsRenewedInAColumnAddedLater) {
    describe("shed.Tool", R"(<Entity name="Tool"><Attribute.Scalar name="weight" type="Real"/></Entity>)", "vyrEntity");
    EntityModel* tool = getEntity(Path("shed.Tool"));
    const ref_ptr<EntityStorage> tools = new EntityStorage(tool, 4);
    tools->createAllCpuBuffers();
    tools->createInstance();
    // The second instance sits in row 1, the last row, so destroying it moves no other row.
    const EntityPtr last = tools->createInstance();

    loadElement(
        R"(<Entity instance="shed.Tool"><Attribute.Scalar name="label" type="String" value="spare"/></Entity>)");
    CpuBuffer* labels = tools->getCpuBuffer(tool->getAttribute("label"));
    ASSERT_NE(labels, nullptr);
    labels->update();
    *static_cast<vyr::VyrString*>(labels->getElement(1)) = "hammer";
    labels->commit();

    // Row 1 is now past the live instances but within the capacity of 4. It must be back at
    // "spare", or the next instance to use the row would start with "hammer".
    tools->destroyInstance(last);
    labels->update();
    EXPECT_EQ(*static_cast<vyr::VyrString*>(labels->getElement(1)), "spare");
}

TEST_F(EntityModelTest, SharedDeclarationsReachDerivedEntitiesPresentAndFuture) {
    describe("lab.Cell", R"(<Entity name="Cell"/>)", "vyrEntity");
    describe("lab.Neuron", R"(<Entity name="Neuron" source="Cell"/>)", "vyrEntity");
    describe("lab.Synapse", R"(<Entity name="Synapse"/>)", "vyrEntity");
    EntityModel* neuron = getEntity(Path("lab.Neuron"));
    // Neuron is loaded before Cell gains its shared declarations, so they have to be passed down
    // to an entity that already exists.
    EntityModel* cell = neuron->getParent();

    loadElement(R"(
        <Entity instance="lab.Cell">
            <Shared.Buffer name="field" type="Vec3"/>
            <Shared.Storage entity="lab.Synapse"/>
            <Shared.Storage entity="lab.Synapse" name="partners"/>
        </Entity>)");
    for (const EntityModel* entity : {cell, neuron}) {
        ASSERT_EQ(entity->getSharedBuffers().size(), 1u);
        EXPECT_EQ(entity->getSharedBuffers()[0].name, "field");
        EXPECT_EQ(entity->getSharedBuffers()[0].format, getFormat("Vec3"));
        ASSERT_EQ(entity->getSharedStorages().size(), 2u);
        // A shared storage without a name takes the name of its entity. The second one needs a
        // name of its own to be told apart from it.
        EXPECT_EQ(entity->getSharedStorages()[0].name, "Synapse");
        EXPECT_EQ(entity->getSharedStorages()[1].name, "partners");
        EXPECT_EQ(entity->getSharedStorages()[1].entity, getEntity(Path("lab.Synapse")));
    }
    // Making a storage also makes what its entity shares, and each part can be found by its
    // declared name, including those inherited from Cell.
    const ref_ptr<EntityStorage> neurons = new EntityStorage(neuron, 4);
    EXPECT_NE(dynamic_cast<Buffer*>(neurons->getObject("field")), nullptr);
    const auto* partners = dynamic_cast<EntityStorage*>(neurons->getObject("partners"));
    ASSERT_NE(partners, nullptr);
    EXPECT_EQ(partners->getEntity(), getEntity(Path("lab.Synapse")));
    // The shared storage has a capacity of 64, independent of the 4 given to the storage that
    // holds it.
    EXPECT_EQ(partners->capacity(), 64u);

    // A storage that would hold a storage of its own entity is refused.
    loadElement(R"(<Entity instance="lab.Synapse"><Shared.Storage entity="lab.Synapse"/></Entity>)");
    // The entity itself may be extended this way; the refusal comes when a storage is made, since
    // each would need another inside it without end. The storage of Neuron, which contains Synapse
    // storages, is therefore made earlier in the test.
    EXPECT_THAT(
        failureOf([] { const ref_ptr<EntityStorage> loop = new EntityStorage(getEntity(Path("lab.Synapse")), 4); }),
        HasSubstr("depends on itself"));
    // This entity is derived after the declarations were added and must receive them as well: one
    // buffer and two storages.
    const EntityModel* glia = loadElement(R"(<Entity name="Glia" source="lab.Cell"/>)");
    EXPECT_EQ(glia->getSharedBuffers().size(), 1u);
    EXPECT_EQ(glia->getSharedStorages().size(), 2u);
}

TEST_F(EntityModelTest, RefusesWhatItCannotRead) {
    describe("bad.Base", R"(<Entity name="Base"/>)", "vyrEntity");
    // Each case pairs an element with a part of the message it must cause. They cover names, base
    // entities, attribute kinds and the shared declarations.
    const struct {
        const char* xml;
        const char* message;
    } cases[] = {
        {"<Entity/>", "Entity does not have a name!"},
        {"<Entity name='E' source='no.Such'/>", "Unable to find a base entity for E using path no.Such"},
        {"<Entity name='E'><Attribute name='a' type='Real'/></Entity>",
         "Attribute is old syntax, use Attribute.Scalar"},
        {"<Entity name='E'><Scalar name='a' type='Real'/></Entity>", "Invalid attribute type 'Scalar'"},
        {"<Entity name='E'><Attribute.HashSet name='a' type='Real'/></Entity>", "Attribute.HashSet"},
        {"<Entity name='E'><Shared.Buffer type='Real'/></Entity>", "Shared buffer must have a name"},
        {"<Entity name='E'><Shared.Buffer name='field' value='Unknown(3)'/></Entity>",
         "Shared buffer 'field' names no type"},
        {"<Entity name='E'><Shared.Storage/></Entity>", "Shared storage must have a specified entity"},
        {"<Entity instance='no.Such'/>", "Could not load entity 'no.Such'"},
    };
    for (const auto& each : cases) {
        // Names the element in a failure report, as all cases share the same check.
        SCOPED_TRACE(each.xml);
        EXPECT_THAT(failureOf([&] { loadElement(each.xml); }), HasSubstr(each.message));
    }
    EXPECT_THAT(failureOf([] { EXPECT_EQ(getEntity(Path("no.Entity")), nullptr); }),
                HasSubstr("Could not load entity 'no.Entity'"));
    EXPECT_FALSE(hasEntity(Path("no.Entity")));
    EXPECT_TRUE(hasEntity(Path("bad.Base")));

    // A failing child keeps the attributes before it, and the entity leaves its base when it dies.
    EntityModel* base = getEntity(Path("bad.Base"));
    // The bad child comes last, so two attributes have been read by the time loading fails. The
    // message names Wrong and not ScalarX, which shows that ScalarX was accepted.
    EXPECT_THAT(failureOf([&] {
                    loadElement("<Entity name='E' source='bad.Base'><Attribute.Scalar name='a' type='Real'/>"
                                "<Attribute.ScalarX name='b' type='Real'/><Wrong/></Entity>");
                }),
                HasSubstr("Invalid attribute type 'Wrong'"));
    // The base must not go on listing a derived entity whose loading failed, as the entry would
    // point to an object that is gone.
    EXPECT_TRUE(base->getChildEntities().empty());
    // An attribute kind may have something after a known name: Attribute.ScalarX is read as a
    // scalar, whereas Attribute.HashSet above begins with no known kind.
    const EntityModel* prefixed = loadElement("<Entity name='E' source='bad.Base'><Attribute.ScalarX name='b' "
                                              "type='Real'/></Entity>");
    EXPECT_NE(dynamic_cast<const ScalarAttribute*>(prefixed->getAttribute("b")), nullptr);
}

TEST_F(EntityModelTest, AnAccessorInitializerHearsOfTheFirstEntityOfItsFileOnce) {
    // Declared before the initializers because their callbacks refer to it, so it is destroyed
    // after them.
    std::vector<std::string> heard;
    const EntityAccessorInitializer first("hooks.Pair", [&](EntityModel*) { heard.push_back("old"); });
    // A second initializer for the same path takes the place of the first, so "old" is never
    // heard.
    const EntityAccessorInitializer replaced("hooks.Pair",
                                             [&](EntityModel* entity) { heard.push_back(entity->getName().str()); });
    describe("hooks.Pair", R"(<Entity name="Left"/><Entity name="Pair"/>)", "vyrEntity");
    ASSERT_NE(getEntity(Path("hooks.Pair")), nullptr);
    // The callback receives Left, the first entity in the file, although Pair is the one that was
    // asked for, and it is not called again for Pair.
    EXPECT_THAT(heard, ElementsAre("Left"));
    // Extending an entity that is already loaded does not count as loading its file again.
    loadElement(R"(<Entity instance="hooks.Pair"><Attribute.Scalar name="a" type="Real"/></Entity>)");
    EXPECT_THAT(heard, ElementsAre("Left"));
}

TEST_F(EntityModelTest, PrintsItsChildrenAndAttributes) {
    describe("print.Base", R"(<Entity name="Base"><Attribute.Scalar name="mass" type="Real"/></Entity>)", "vyrEntity");
    describe("print.Derived", R"(<Entity name="Derived" source="Base"/>)", "vyrEntity");
    // Going through the derived entity makes sure that it is loaded; otherwise the base would have
    // no child to print.
    const EntityModel* base = getEntity(Path("print.Derived"))->getParent();
    std::ostringstream text;
    base->print(text);
    // The inherited instance attribute is printed and counted too, hence two attributes although
    // Base declares one.
    EXPECT_EQ(text.str(), "--== EntityModel: Base (base entity: Entity) ==--\n"
                          "[Child entities (1)]\n"
                          "  * Derived\n"
                          "[Attributes (2)]\n"
                          "  * instance (id: 0, type: EntityPtr)\n"
                          "  * mass (id: 1, type: Real)\n"
                          "--== END ==--\n");
}

} // namespace
} // namespace vyrData
