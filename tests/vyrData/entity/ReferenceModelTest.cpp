#include "support/Allocations.h"
#include "vyrData/entity/Bodies.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <random>

namespace vyrData::test {
namespace {

using vyr::ref_ptr;
using vyr::VyrString;
using Vec3 = vyr::Vec3T<double>;

/// What one instance should hold.
struct Values {
    double mass = 1;
    Vec3 position;
    std::string label = "nobody, with a name too long to fit into the string itself";
    std::vector<std::uint32_t> contacts;

    bool operator==(const Values&) const = default;
};

/// A storage and, beside it, the plain model of what it should hold: its live instances by id.
struct Pair {
    ref_ptr<EntityStorage> storage;
    std::map<std::uint64_t, Values> live;
};

class ReferenceModelTest : public BodyTest {
protected:
    template <typename T>
    T* column(EntityStorage* storage, const Attribute* attribute) {
        CpuBuffer* rows = storage->getBuffer(attribute)->getCpuBuffer();
        rows->update();
        return static_cast<T*>(rows->ptr());
    }

    void write(Pair& pair, std::uint64_t id, const Values& values) {
        EntityStorage* storage = pair.storage.get();
        put(storage, m_mass, id, values.mass);
        put(storage, m_position, id, values.position);
        put(storage, m_label, id, VyrString(values.label));
        Contacts& contacts = at<Contacts>(storage, m_contacts, id);
        contacts.resize(values.contacts.size());
        std::copy(values.contacts.begin(), values.contacts.end(), contacts.begin());
        storage->getBuffer(m_contacts)->getCpuBuffer()->commit();
        pair.live[id] = values;
    }

    Values randomValues() {
        const double x = std::uniform_real_distribution<double>(-100, 100)(m_random);
        std::vector<std::uint32_t> contacts(m_random() % 40);
        for (std::uint32_t& contact : contacts)
            contact = m_random();
        return {x, Vec3(x, 2 * x, -x), "body at " + std::to_string(x) + (x > 0 ? " on the right-hand side" : ""),
                contacts};
    }

    std::uint64_t randomLiveId(const Pair& pair) {
        auto entry = pair.live.begin();
        std::advance(entry, std::uniform_int_distribution<std::size_t>(0, pair.live.size() - 1)(m_random));
        return entry->first;
    }

    std::size_t randomRow(const Pair& pair) {
        return std::uniform_int_distribution<std::size_t>(0, pair.live.size() - 1)(m_random);
    }

    void expectAgrees(const Pair& pair) {
        EntityStorage* storage = pair.storage.get();
        storage->verifyConsistency();
        ASSERT_EQ(storage->size(), pair.live.size());
        const double* masses = column<double>(storage, m_mass);
        const Vec3* positions = column<Vec3>(storage, m_position);
        const VyrString* labels = column<VyrString>(storage, m_label);
        const Contacts* contacts = column<Contacts>(storage, m_contacts);
        for (std::size_t row = 0; row < storage->size(); ++row) {
            const std::uint64_t id = storage->indexToId(row);
            const auto expected = pair.live.find(id);
            ASSERT_NE(expected, pair.live.end()) << "row " << row << " holds the dead id " << id;
            EXPECT_EQ(storage->idToIndex(id), row);
            const Values found{masses[row], positions[row], labels[row], {contacts[row].begin(), contacts[row].end()}};
            ASSERT_EQ(found, expected->second) << "id " << id;
        }
    }

    std::mt19937 m_random{20261229};
};

TEST_F(ReferenceModelTest, ALongRunOfEveryOperationAgreesWithAPlainModel) {
    Pair pairs[2] = {{makeStorage(8), {}}, {makeStorage(4, false), {}}};
    const Values defaults;
    for (int step = 0; step < 4000; ++step) {
        Pair& pair = pairs[m_random() % 2];
        Pair& other = &pair == &pairs[0] ? pairs[1] : pairs[0];
        EntityStorage* storage = pair.storage.get();
        const int operation = pair.live.size() < 3 ? 0 : int(m_random() % 9);
        switch (operation) {
        case 0: // create
        case 1: {
            const EntityPtr created = storage->createInstance();
            ASSERT_EQ(pair.live.count(created.getId()), 0u);
            pair.live[created.getId()] = defaults;
            if (m_random() % 2)
                write(pair, created.getId(), randomValues());
            break;
        }
        case 2: { // create many
            const EntityRange range = storage->createInstances(1 + m_random() % 5);
            for (std::size_t i = 0; i < range.size(); ++i)
                pair.live[range[i].getId()] = defaults;
            break;
        }
        case 3: // destroy
            if (const std::uint64_t id = randomLiveId(pair); m_random() % 2) {
                storage->destroyInstance(id);
                pair.live.erase(id);
            } else {
                EntityPtr pointer(storage, id);
                pointer.destroy();
                pair.live.erase(id);
            }
            break;
        case 4: { // destroy several at once
            std::vector<EntityPtr> doomed;
            for (std::size_t n = 1 + m_random() % std::min<std::size_t>(4, pair.live.size()); doomed.size() < n;) {
                const EntityPtr candidate(storage, randomLiveId(pair));
                if (std::find(doomed.begin(), doomed.end(), candidate) == doomed.end())
                    doomed.push_back(candidate);
            }
            storage->destroyInstances(doomed.data(), doomed.size());
            for (const EntityPtr& pointer : doomed)
                pair.live.erase(pointer.getId());
            break;
        }
        case 5: { // swap rows
            EntityStorage::Pairs swaps;
            for (int n = 0; n < 3; ++n)
                swaps.push_back({randomRow(pair), randomRow(pair)});
            storage->swapInstances(swaps);
            break;
        }
        case 6: { // copy into another instance, or into a new one of the other storage
            const std::uint64_t id = randomLiveId(pair);
            if (m_random() % 2) {
                const std::uint64_t target = randomLiveId(pair);
                storage->copyInstance(id, storage, target);
                pair.live[target] = pair.live[id];
            } else {
                const EntityPtr copy = storage->copyInstance(id, other.storage.get());
                other.live[copy.getId()] = pair.live[id];
            }
            break;
        }
        case 7: { // transfer
            const std::uint64_t id = randomLiveId(pair);
            const Values moved = pair.live[id];
            EntityPtr pointer(storage, id);
            pointer.transfer(other.storage.get());
            pair.live.erase(id);
            other.live[pointer.getId()] = moved;
            ASSERT_EQ(pointer.getIndex(), other.storage->idToIndex(pointer.getId()));
            break;
        }
        default: // change the values of one
            write(pair, randomLiveId(pair), randomValues());
        }
        for (const Pair& each : pairs)
            ASSERT_NO_FATAL_FAILURE(expectAgrees(each)) << "step " << step << ", operation " << operation;
    }

    // Copying a whole storage takes its values row by row.
    const ref_ptr<EntityStorage> copy = makeStorage(2);
    copy->copy(pairs[0].storage.get());
    Pair copied{copy, {}};
    for (std::size_t row = 0; row < copy->size(); ++row)
        copied.live[copy->indexToId(row)] = pairs[0].live.at(pairs[0].storage->indexToId(row));
    expectAgrees(copied);
}

TEST_F(ReferenceModelTest, AWarmStorageCreatesAndDestroysWithoutTheHeap) {
    describe("world.Dot", R"(
        <Entity name="Dot">
            <Attribute.Scalar name="mass" type="Real"/>
            <Attribute.Scalar name="position" type="Vec3"/>
            <Attribute.Scalar name="label" type="String" value="short"/>
            <Attribute.Vector name="contacts" type="UInt" format="32bit"/>
        </Entity>)",
             "vyrEntity");
    const ref_ptr<EntityStorage> storage = new EntityStorage(getEntity(vyr::Path("world.Dot")), 64);
    storage->createAllCpuBuffers();
    auto* contacts = static_cast<Contacts*>(
        storage->getCpuBuffer(getEntity(vyr::Path("world.Dot"))->getAttribute("contacts"))->ptr());
    const EntityStorage::Pairs swaps = {{1, 2}};
    const auto cycle = [&] {
        const EntityRange range = storage->createInstances(40);
        for (std::size_t row = 0; row < 40; row += 3)
            contacts[row].resize(row);
        storage->destroyInstance(range[3].getId());
        const EntityPtr doomed[] = {storage->getInstance(10), storage->getInstance(20)};
        storage->destroyInstances(doomed, 2);
        storage->swapInstances(swaps);
        storage->copyInstance(storage->indexToId(0), storage.get(), storage->indexToId(1));
        storage->clear();
    };
    cycle();
    EXPECT_EQ(vyr::test::countAllocations([&] {
                  for (int i = 0; i < 10; ++i)
                      cycle();
              }),
              0u);

    // A kernel reads a column through a plain pointer.
    const EntityRange range = storage->createInstances(8);
    auto* masses =
        static_cast<double*>(storage->getCpuBuffer(getEntity(vyr::Path("world.Dot"))->getAttribute("mass"))->ptr());
    for (std::size_t row = range.getBegin(); row < range.getEnd(); ++row)
        EXPECT_EQ(masses[row], 0.0);
}

} // namespace
} // namespace vyrData::test
