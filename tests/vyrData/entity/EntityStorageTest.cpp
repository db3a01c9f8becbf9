#include <vyr/device/CpuDevice.h>
#include <vyr/value/Pointer.h>
#include <vyrData/Array.h>
#include <vyrIO/FileSystem.h>

#include "support/LogCapture.h"
#include "vyrData/ForeignDevice.h"
#include "vyrData/entity/Bodies.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <sstream>

namespace vyrData::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using vyr::ref_ptr;
using vyr::Vec3T;
using vyr::test::failureOf;

using Vec3 = Vec3T<double>;

std::vector<std::uint64_t> tableOf(const EntityStorage* storage) {
    return {storage->getInstanceTable().begin(), storage->getInstanceTable().end()};
}

std::vector<std::uint64_t> idsOf(const EntityStorage* storage) {
    std::vector<std::uint64_t> ids;
    for (std::size_t row = 0; row < storage->getInstanceTable().size(); ++row)
        ids.push_back(storage->indexToId(row));
    return ids;
}

class EntityStorageTest : public BodyTest {};

TEST_F(EntityStorageTest, StartsEmptyWithEveryIdInItsOwnRow) {
    const ref_ptr<EntityStorage> storage = makeStorage(4);
    EXPECT_EQ(storage->getName(), "Body");
    EXPECT_EQ(storage->getEntity(), m_body);
    EXPECT_EQ(storage->size(), 0u);
    EXPECT_TRUE(storage->empty());
    EXPECT_EQ(storage->capacity(), 4u);
    EXPECT_THAT(tableOf(storage), ElementsAre(0, 1, 2, 3));
    for (std::size_t row = 0; row < 4; ++row) {
        const EntityPtr own = storage->getInstances().ptr()[row];
        EXPECT_EQ(own.getStorage(), storage.get());
        EXPECT_EQ(own.getId(), row);
        EXPECT_EQ(own.getIndex(), row);
    }
    storage->verifyConsistency();

    // The shared attribute is one value of the storage, and has no column.
    const auto* gravity = dynamic_cast<vyr::AbstractValue*>(storage->getObject("gravity"));
    ASSERT_NE(gravity, nullptr);
    EXPECT_EQ(gravity->get<double>(), 9.81);
    EXPECT_EQ(storage->getBuffer("gravity"), nullptr);
    EXPECT_EQ(storage->getBuffer("nothing"), nullptr);
    EXPECT_EQ(storage->getResource(vyr::Path("mass")), storage->getBuffer(m_mass));
}

TEST_F(EntityStorageTest, HandsOutTheIdOfTheFirstFreeRow) {
    const ref_ptr<EntityStorage> storage = makeStorage(4);
    for (std::size_t id = 0; id < 3; ++id) {
        const EntityPtr created = storage->createInstance();
        EXPECT_EQ(created.getId(), id);
        EXPECT_EQ(created.getIndex(), id);
    }
    put(storage.get(), m_mass, 2, 5.0);
    storage->destroyInstance(0);
    EXPECT_EQ(storage->size(), 2u);
    EXPECT_EQ(storage->idToIndex(2), 0u);
    EXPECT_EQ(storage->idToIndex(0), 2u);
    EXPECT_EQ(at<double>(storage.get(), m_mass, 2), 5.0);
    EXPECT_EQ(storage->getInstance(0).getIndex(), 0u);

    const EntityPtr again = storage->createInstance();
    EXPECT_EQ(again.getId(), 0u);
    EXPECT_EQ(again.getIndex(), 2u);
    EXPECT_EQ(at<double>(storage.get(), m_mass, 0), 1.0);
    EXPECT_EQ(at<vyr::VyrString>(storage.get(), m_label, 0), NOBODY);

    // The last row goes without moving another.
    storage->destroyInstance(0);
    EXPECT_EQ(storage->idToIndex(2), 0u);
    EXPECT_EQ(storage->idToIndex(1), 1u);

    storage->clear();
    EXPECT_EQ(storage->createInstance().getId(), 2u);
    storage->verifyConsistency();
}

TEST_F(EntityStorageTest, GrowsByHalfAgainAndMakesRoomForABulkCreationAtOnce) {
    const ref_ptr<EntityStorage> storage = makeStorage(64);
    storage->createInstances(64);
    EXPECT_EQ(storage->capacity(), 64u);
    storage->createInstance();
    EXPECT_EQ(storage->capacity(), 97u);
    EXPECT_EQ(storage->getBuffer(m_mass)->getCpuBuffer()->capacity(), 97u);

    const ref_ptr<EntityStorage> many = makeStorage(64);
    const EntityRange range = many->createInstances(1001);
    EXPECT_EQ(many->capacity(), 1001u);
    EXPECT_EQ(range.getBegin(), 0u);
    EXPECT_EQ(range.getEnd(), 1001u);
    EXPECT_EQ(range[1000].getId(), 1000u);
    EXPECT_EQ(range.at(5).getStorage(), many.get());

    const ref_ptr<EntityStorage> fewer = makeStorage(64);
    fewer->createInstances(1000);
    EXPECT_EQ(fewer->capacity(), 1500u);
    EXPECT_THAT(tableOf(fewer), testing::SizeIs(1500));
    fewer->verifyConsistency();

    // A lower capacity keeps every row.
    dynamic_cast<vyr::Value<std::uint64_t>*>(fewer->getObject("capacity"))->set(std::uint64_t(10));
    EXPECT_EQ(fewer->size(), 1000u);
    EXPECT_THAT(tableOf(fewer), testing::SizeIs(1500));
    fewer->verifyConsistency();
    fewer->createInstance();
    EXPECT_EQ(fewer->size(), 1001u);
    fewer->verifyConsistency();
}

TEST_F(EntityStorageTest, DestroysManyFromTheBackForward) {
    const ref_ptr<EntityStorage> storage = makeStorage();
    storage->createInstances(10);
    for (std::size_t id = 0; id < 10; ++id)
        put(storage.get(), m_mass, id, double(id));
    const EntityPtr doomed[] = {storage->getInstance(2), storage->getInstance(9)};
    storage->destroyInstances(doomed, 2);
    EXPECT_EQ(storage->size(), 8u);
    EXPECT_EQ(storage->indexToId(2), 8u);
    EXPECT_EQ(at<double>(storage.get(), m_mass, 8), 8.0);
    EXPECT_EQ(storage->indexToId(8), 2u);
    EXPECT_EQ(storage->indexToId(9), 9u);
    EXPECT_EQ(storage->createInstance().getId(), 2u);
    storage->verifyConsistency();
}

TEST_F(EntityStorageTest, RefusesToDestroyWhatIsNotLiveAndChangesNothing) {
    const ref_ptr<EntityStorage> storage = makeStorage(8);
    storage->createInstances(3);
    const ref_ptr<EntityStorage> other = makeStorage(8);
    other->createInstance();
    const auto before = tableOf(storage);

    const EntityPtr twice[] = {storage->getInstance(1), storage->getInstance(1)};
    const EntityPtr foreign[] = {storage->getInstance(0), other->getInstance(0)};
    const std::function<void()> refusals[] = {
        [&] { storage->destroyInstance(5); },
        [&] { storage->destroyInstance(1000); },
        [&] { storage->destroyInstance(other->getInstance(0)); },
        [&] { storage->destroyInstances(twice, 2); },
        [&] { storage->destroyInstances(foreign, 2); },
        [&] { storage->preDestroy(vyr::IndexRangeT<std::size_t>(2, 4)); },
        [&] {
            storage->swapInstances({{0, 3}});
        },
    };
    for (const auto& refusal : refusals) {
        EXPECT_THAT(failureOf(refusal), testing::Not(testing::IsEmpty()));
        vyr::test::ErrorsDoNotThrow quietly;
        refusal();
        EXPECT_EQ(storage->size(), 3u);
        EXPECT_EQ(tableOf(storage), before);
    }
    storage->verifyConsistency();
}

TEST_F(EntityStorageTest, PreDestroysAnyRangeAndSwapsRows) {
    const struct { std::size_t begin, end; } ranges[] = {{1, 3}, {4, 6}, {3, 5}, {0, 6}, {2, 2}};
    for (const auto& range : ranges) {
        SCOPED_TRACE(std::to_string(range.begin) + ", " + std::to_string(range.end));
        const ref_ptr<EntityStorage> storage = makeStorage(8);
        storage->createInstances(6);
        for (std::size_t id = 0; id < 6; ++id)
            put(storage.get(), m_label, id, vyr::VyrString("label of body number " + std::to_string(id)));
        storage->preDestroy(vyr::IndexRangeT<std::size_t>(range.begin, range.end));
        const std::size_t survivors = 6 - (range.end - range.begin);
        EXPECT_EQ(storage->size(), survivors);
        std::vector<std::uint64_t> live;
        for (std::size_t row = 0; row < survivors; ++row) {
            const std::size_t id = storage->indexToId(row);
            live.push_back(id);
            EXPECT_EQ(at<vyr::VyrString>(storage.get(), m_label, id), "label of body number " + std::to_string(id));
        }
        std::sort(live.begin(), live.end());
        std::vector<std::uint64_t> expected;
        for (std::size_t id = 0; id < 6; ++id) {
            if (id < range.begin || id >= range.end)
                expected.push_back(id);
        }
        EXPECT_EQ(live, expected);
        storage->verifyConsistency();
    }

    const ref_ptr<EntityStorage> storage = makeStorage(8);
    storage->createInstances(3);
    put(storage.get(), m_position, 0, Vec3(1, 2, 3));
    storage->swapInstances({{0, 2}, {2, 1}});
    EXPECT_THAT(idsOf(storage), ElementsAre(2, 0, 1, 3, 4, 5, 6, 7));
    for (std::size_t row = 0; row < 3; ++row)
        EXPECT_EQ(storage->getInstances().ptr()[row].getIndex(), row) << "a row's own pointer names that row";
    EXPECT_EQ(at<Vec3>(storage.get(), m_position, 0), Vec3(1, 2, 3));
    EXPECT_EQ(storage->getBuffer(m_position)->getCpuBuffer()->getElement(1), &at<Vec3>(storage.get(), m_position, 0));
    storage->verifyConsistency();
}

TEST_F(EntityStorageTest, CopiesAndTransfersInstancesBetweenStorages) {
    const ref_ptr<EntityStorage> source = makeStorage(8);
    const ref_ptr<EntityStorage> target = makeStorage(8, false);
    source->createInstances(3);
    put(source.get(), m_mass, 1, 7.0);
    put(source.get(), m_label, 1, vyr::VyrString("the one that moves, with a long name"));

    const EntityPtr copied = source->getInstance(1).copy(target.get());
    EXPECT_EQ(copied.getStorage(), target.get());
    EXPECT_EQ(at<double>(target.get(), m_mass, copied.getId()), 7.0);
    EXPECT_EQ(at<vyr::VyrString>(target.get(), m_label, copied.getId()), "the one that moves, with a long name");
    EXPECT_EQ(at<vyr::VyrString>(source.get(), m_label, 1), "the one that moves, with a long name");

    EntityPtr moving = source->getInstance(1);
    moving.transfer(target.get());
    EXPECT_EQ(moving.getStorage(), target.get());
    EXPECT_EQ(moving.getIndex(), 1u);
    EXPECT_EQ(at<double>(target.get(), m_mass, moving.getId()), 7.0);
    EXPECT_EQ(source->size(), 2u);
    EXPECT_EQ(source->createInstance().getId(), 1u);

    // Into an instance that exists; within one storage too.
    source->getInstance(0).copy(source.get(), 1);
    EXPECT_EQ(at<double>(source.get(), m_mass, 1), 1.0);
    EXPECT_THAT(failureOf([&] { source->copyInstance(0, target.get(), 7); }), HasSubstr("not both live"));

    // A whole storage: its values, not its ids.
    const ref_ptr<EntityStorage> copy = makeStorage(2);
    copy->createInstance();
    copy->copy(target.get());
    EXPECT_EQ(copy->size(), 2u);
    EXPECT_EQ(copy->indexToId(1), 1u);
    EXPECT_EQ(static_cast<const double*>(copy->getCpuBuffer(m_mass)->ptr())[1], 7.0);
    EXPECT_EQ(static_cast<const vyr::VyrString*>(copy->getCpuBuffer(m_label)->ptr())[1],
              "the one that moves, with a long name");
    copy->verifyConsistency();
}

TEST_F(EntityStorageTest, RefusesWhatBelongsToAnotherEntity) {
    describe("world.Rock", "<Entity name='Rock'><Attribute.Scalar name='mass' type='Real'/></Entity>", "vyrEntity");
    const ref_ptr<EntityStorage> rocks = new EntityStorage(getEntity(vyr::Path("world.Rock")), 4);
    rocks->createInstance();
    const ref_ptr<EntityStorage> bodies = makeStorage(4);
    bodies->createInstance();

    // The rock's mass has the id of the body's.
    const Attribute* rockMass = rocks->getEntity()->getAttribute("mass");
    ASSERT_EQ(rockMass->getId(), m_mass->getId());
    CpuBuffer* masses = bodies->getCpuBuffer(m_mass);
    EXPECT_EQ(bodies->getBuffer(rockMass), nullptr);
    EXPECT_EQ(bodies->getBuffer(rockMass, vyr::CpuDevice::instance()), nullptr);
    EXPECT_EQ(bodies->getCpuBuffer(rockMass), nullptr);
    EXPECT_EQ(bodies->getCpuBuffer(m_mass), masses);
    EXPECT_EQ(bodies->getBuffers().size(), m_body->getAttributes().size() - 1);
    const std::function<void()> refusals[] = {
        [&] { (void)bodies->copyInstance(0, rocks.get()); },
        [&] { (void)bodies->copyInstance(0, rocks.get(), 0); },
        [&] { (void)bodies->transferInstance(0, rocks.get()); },
        [&] {
            EntityPtr body = bodies->getInstance(0);
            body.transfer(rocks.get());
            EXPECT_EQ(body, bodies->getInstance(0));
        },
        [&] { rocks->copy(bodies.get()); },
    };
    for (const auto& refusal : refusals) {
        EXPECT_THAT(failureOf(refusal), HasSubstr("another entity"));
        vyr::test::ErrorsDoNotThrow quietly;
        refusal();
        EXPECT_EQ(rocks->size(), 1u);
        EXPECT_EQ(bodies->size(), 1u);
    }
}

TEST_F(EntityStorageTest, KeepsAColumnInStepWhoseNewestCopyIsOnAnotherDevice) {
    const ref_ptr<ForeignDevice> device = new ForeignDevice;
    for (const bool withCpuBuffers : {true, false}) {
        SCOPED_TRACE(withCpuBuffers);
        const ref_ptr<EntityStorage> storage = makeStorage(4, withCpuBuffers);
        storage->createInstances(3);
        DeviceBuffer* remote = storage->getBuffer(m_mass, device);
        EXPECT_TRUE(storage->hasBuffer("mass", device));
        EXPECT_FALSE(storage->hasBuffer("position", device));
        remote->update();
        auto* rows = static_cast<ForeignDevice::Copy*>(remote);
        for (std::size_t row = 0; row < 3; ++row) {
            const auto bytes = bigEndian(float(10 + row));
            std::memcpy(rows->row(row), bytes.data(), 4);
        }
        remote->commit();

        storage->destroyInstance(0);
        EXPECT_EQ(at<double>(storage.get(), m_mass, 2), 12.0);
        EXPECT_EQ(at<double>(storage.get(), m_mass, 1), 11.0);
        remote->update();
        EXPECT_EQ(fromBigEndian(rows->row(0)), 12.0f);
        EXPECT_EQ(fromBigEndian(rows->row(1)), 11.0f);
    }
}

TEST_F(EntityStorageTest, IsDeclaredInADescription) {
    const auto scene = loadChildren(R"xml(
        <Value name="count" value="UInt(2)"/>
        <Storage entity="world.Body" name="bodies" capacity="100" numElements="@count">
            <Value instance="gravity" value="1.62"/>
            <Value name="extra" value="Real(3)"/>
        </Storage>
        <Storage proxy="@bodies" name="alias"/>)xml");
    auto* storage = dynamic_cast<EntityStorage*>(scene->getObject("bodies"));
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->capacity(), 100u);
    EXPECT_EQ(storage->size(), 2u);
    EXPECT_EQ(dynamic_cast<vyr::AbstractValue*>(storage->getObject("gravity"))->get<double>(), 1.62);
    EXPECT_NE(storage->getObject("extra"), nullptr);
    const auto* alias = dynamic_cast<vyr::AbstractPointer*>(scene->getObject("alias"));
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias->get(), storage);
    EXPECT_EQ(scene->getResource(vyr::Path("bodies.mass")), storage->getBuffer(m_mass));

    vyr::test::StreamCapture out(std::cout);
    storage->printSubtree();
    EXPECT_THAT(out.take(), HasSubstr("bodies (Storage): entity=@world.Body"));

    EXPECT_THAT(failureOf([&] { loadChildren("<Storage entity='world.Body'><Value instance='none'/></Storage>"); }),
                HasSubstr("Could not locate value instance 'none'"));
    EXPECT_THAT(failureOf([&] { loadChildren("<Storage entity='world.Body' numElements='-2'/>"); }),
                HasSubstr("Can not hold 18446744073709551614 instances"));
    EXPECT_THAT(failureOf([&] { loadChildren("<Storage name='s'/>"); }),
                HasSubstr("Must specify an entity for the storage"));
    EXPECT_THAT(failureOf([&] { loadChildren("<Storage proxy='@x'/>"); }),
                HasSubstr("Must specify a name for the storage"));
    for (const char* capacity : {"-5", "lots", "12 rows", ""}) {
        EXPECT_THAT(failureOf([&] {
                        loadChildren(vyr::VyrString::format("<Storage entity='world.Body' capacity='%s'/>", capacity));
                    }),
                    HasSubstr(vyr::VyrString::format("The capacity '%s' is not a count", capacity)));
    }
}

TEST_F(EntityStorageTest, ABareStorageHasNoEntityAndNoRows) {
    struct Bare : EntityStorage {
        Bare() : EntityStorage("bare") {}
    };
    const ref_ptr<EntityStorage> bare = new Bare;
    EXPECT_EQ(bare->getName(), "bare");
    EXPECT_EQ(bare->getEntity(), nullptr);
    EXPECT_EQ(bare->size(), 0u);
    EXPECT_EQ(bare->capacity(), 0u);
    EXPECT_EQ(bare->getObject("numElements"), nullptr);
    vyr::test::StreamCapture out(std::cout);
    bare->printSubtree();
    EXPECT_THAT(out.take(), HasSubstr("bare (Storage)"));
}

TEST_F(EntityStorageTest, PrintsItsColumns) {
    const ref_ptr<EntityStorage> storage = makeStorage(4);
    put(storage.get(), m_mass, storage->createInstance().getId(), 3.5);
    vyr::test::StreamCapture out(std::cout);
    std::ostringstream text;
    storage->print(text);
    EXPECT_THAT(text.str(), testing::StartsWith("--== @Body (1 instances, 5 buffers) ==--\n\nBuffer: "));
    EXPECT_THAT(text.str(), testing::EndsWith("\n--== END STORAGE ==--\n"));
    EXPECT_THAT(out.take(), HasSubstr("== Buffer: @Body.mass\n[0]: 3.5\n"));
}

TEST_F(EntityStorageTest, SavesItsEntityAndCapacityButNoRows) {
    const ref_ptr<EntityStorage> storage = makeStorage(10);
    storage->createInstances(3);
    EXPECT_EQ(storage->getNumBytes(), 3 * m_body->getNumBytes());
    vyr::TiXmlElement parent("parent");
    const std::string folder = m_folder.path();
    const std::filesystem::path current = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    storage->save(&parent);
    std::filesystem::current_path(current);
    const vyr::TiXmlElement* saved = parent.FirstChildElement();
    ASSERT_NE(saved, nullptr);
    EXPECT_STREQ(saved->Value(), "storage");
    EXPECT_STREQ(saved->Attribute("type"), "Body");
    EXPECT_STREQ(saved->Attribute("capacity"), "10");
    EXPECT_EQ(saved->FirstChild(), nullptr);
    EXPECT_TRUE(vyrIO::FileSystem::exists(folder + "/Body"));

    // A name from a description makes no folder elsewhere.
    std::filesystem::create_directory(folder + "/inner");
    std::filesystem::current_path(folder + "/inner");
    for (const char* name : {"../outside", "..", "a/b"}) {
        storage->setName(name);
        vyr::TiXmlElement refused("parent");
        EXPECT_THAT(failureOf([&] { storage->save(&refused); }), HasSubstr("Can not save a storage into the folder"));
        EXPECT_EQ(refused.FirstChild(), nullptr);
    }
    std::filesystem::current_path(current);
    EXPECT_FALSE(std::filesystem::exists(folder + "/outside"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/inner/a"));
}

} // namespace
} // namespace vyrData::test
