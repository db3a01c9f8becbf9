// Entities of three attributes, created and destroyed one by one and created in bulk, beside hand-written columns with
// a table from ids to rows.
#include <vyr/math/Vec.h>
#include <vyrData/CpuBuffer.h>
#include <vyrData/entity/EntityModel.h>
#include <vyrData/entity/EntityStorage.h>

#include "support/Bench.h"
#include "support/Descriptions.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vyr::bench {
namespace {

const std::size_t COUNT = size(1'000'000, 10'000);

// These two repeat the defaults in the description of Bench.Particle. Change them together,
// because isNew() compares for equality.
const Vec3 START_POSITION(1, 2, 3);
constexpr double START_MASS = 2.5;

vyrData::EntityModel* particle() {
    // The description is registered and looked up once, at the first call, and in that order,
    // since the lookup goes by the name that was just described.
    static vyrData::EntityModel* const s_particle = [] {
        Descriptions::instance().describe("Bench.Particle", R"xml(
            <Entity name="Particle">
                <Attribute.Scalar name="position" type="Vec3" value="1,2,3"/>
                <Attribute.Scalar name="velocity" type="Vec3"/>
                <Attribute.Scalar name="mass" type="Real" value="2.5"/>
            </Entity>)xml",
                                          "vyrEntity");
        return vyrData::getEntity(Path("Bench.Particle"));
    }();
    return s_particle;
}

/// What a user writes without a library: a column a attribute, the id of each row, and the row of each id. A destroyed
/// row takes the last one, and its id is handed out again first.
class Columns {
public:
    // An id stays the same for as long as its row lives, while the row behind it may change
    // through destroy(). With ids 0, 1 and 2 in rows 0, 1 and 2, destroy(0) moves id 2 into row 0,
    // and the next create() returns id 0 again, now in row 2.
    std::size_t create() {
        const std::size_t row = m_position.size();
        m_position.push_back(START_POSITION);
        m_velocity.emplace_back();
        m_mass.push_back(START_MASS);
        // With no id to reuse, a new one is put on the free list first, so that the lines below
        // take it from there in both cases. Its row is a placeholder until it is set below.
        if (m_free.empty()) {
            m_free.push_back(m_rowOfId.size());
            m_rowOfId.push_back(0);
        }
        const std::size_t id = m_free.back();
        m_free.pop_back();
        m_rowOfId[id] = row;
        m_idOfRow.push_back(id);
        return id;
    }

    // Takes freed ids first and then new ones, as create() does. With ids 0 and 2 live and id 1
    // free, createMany(2) gives id 1 to row 2 and the new id 3 to row 3.
    void createMany(std::size_t n) {
        const std::size_t first = m_position.size();
        m_position.resize(first + n, START_POSITION);
        m_velocity.resize(first + n);
        m_mass.resize(first + n, START_MASS);
        m_idOfRow.reserve(first + n);
        for (std::size_t row = first; row < first + n; ++row) {
            // The size before the push is the index that the push fills, and so the new id.
            std::size_t id = m_rowOfId.size();
            if (m_free.empty())
                m_rowOfId.push_back(row);
            else {
                id = m_free.back();
                m_free.pop_back();
                m_rowOfId[id] = row;
            }
            m_idOfRow.push_back(id);
        }
    }

    // The id must be live. Rows stay dense because the last one fills the gap, so the cost does
    // not depend on how many there are.
    void destroy(std::size_t id) {
        const std::size_t row = m_rowOfId[id];
        const std::size_t last = m_position.size() - 1;
        m_position[row] = m_position[last];
        m_velocity[row] = m_velocity[last];
        m_mass[row] = m_mass[last];
        m_idOfRow[row] = m_idOfRow[last];
        // Has to follow the line above, which puts the moved row's id in place. If the destroyed
        // row is itself the last, these copies go onto themselves and change nothing.
        m_rowOfId[m_idOfRow[row]] = row;
        m_position.pop_back();
        m_velocity.pop_back();
        m_mass.pop_back();
        m_idOfRow.pop_back();
        // The entry in m_rowOfId is left stale until the id is handed out again, so position() and
        // mass() may be asked for live ids alone.
        m_free.push_back(id);
    }

    [[nodiscard]] std::size_t size() const { return m_position.size(); }
    [[nodiscard]] const Vec3& position(std::size_t id) const { return m_position[m_rowOfId[id]]; }
    [[nodiscard]] double mass(std::size_t id) const { return m_mass[m_rowOfId[id]]; }

private:
    std::vector<Vec3> m_position;
    std::vector<Vec3> m_velocity;
    std::vector<double> m_mass;
    // Inverse of m_rowOfId for live rows: m_rowOfId[m_idOfRow[row]] == row. It has one entry per
    // row, like the three columns above.
    std::vector<std::size_t> m_idOfRow;
    // Indexed by id and never shrinks: it is as long as the number of ids ever made.
    std::vector<std::size_t> m_rowOfId;
    // Used as a stack, so the id freed last is reused first.
    std::vector<std::size_t> m_free;
};

/// Whether instance `id` has its starting values.
bool isNew(vyrData::EntityStorage& storage, std::size_t id) {
    vyrData::CpuBuffer* position = storage.getCpuBuffer(storage.getEntity()->getAttribute("position"));
    vyrData::CpuBuffer* mass = storage.getCpuBuffer(storage.getEntity()->getAttribute("mass"));
    position->update();
    mass->update();
    // An id is not a row, so it is translated before it indexes the buffers.
    const std::size_t row = storage.idToIndex(id);
    // The casts rely on the types in the description: position is a Vec3, and mass a Real that is
    // read as a double.
    return static_cast<const Vec3*>(position->ptr())[row] == START_POSITION &&
           static_cast<const double*>(mass->ptr())[row] == START_MASS;
}

vyr::ref_ptr<vyrData::EntityStorage> makeStorage() {
    vyr::ref_ptr<vyrData::EntityStorage> storage = new vyrData::EntityStorage(particle(), "particles", 64);
    // isNew() asks for the CPU buffers of position and mass, so they are created along with the
    // storage.
    storage->createAllCpuBuffers();
    return storage;
}

void churnOurs(benchmark::State& state) {
    // Makes the description ahead of the loop, so that the first round does not pay for it.
    static_cast<void>(particle());
    std::vector<vyrData::EntityPtr> created(COUNT);
    for (auto _ : state) {
        const vyr::ref_ptr<vyrData::EntityStorage> storage = makeStorage();
        for (std::size_t i = 0; i < COUNT; ++i)
            created[i] = storage->createInstance();
        // One instance from the middle stands for the rest: number 500,000 of 1,000,000.
        if (storage->size() != COUNT || !isNew(*storage, created[COUNT / 2].getId()))
            return fail(state, "the instances are not all there");
        for (std::size_t i = 0; i < COUNT; ++i)
            storage->destroyInstance(created[i]);
        if (!storage->empty())
            return fail(state, "instances are left");
    }
}

void churnRival(benchmark::State& state) {
    std::vector<std::size_t> created(COUNT);
    for (auto _ : state) {
        Columns columns;
        for (std::size_t i = 0; i < COUNT; ++i)
            created[i] = columns.create();
        const std::size_t middle = created[COUNT / 2];
        if (columns.size() != COUNT || columns.position(middle) != START_POSITION || columns.mass(middle) != START_MASS)
            return fail(state, "the instances are not all there");
        // Destroying in order of creation moves rows during the first half alone. With four rows,
        // ids 3 and 2 move into rows 0 and 1; after that, each id destroyed is already in the last
        // row.
        for (std::size_t i = 0; i < COUNT; ++i)
            columns.destroy(created[i]);
        if (columns.size() != 0)
            return fail(state, "instances are left");
    }
}

void bulkOurs(benchmark::State& state) {
    static_cast<void>(particle());
    for (auto _ : state) {
        const vyr::ref_ptr<vyrData::EntityStorage> storage = makeStorage();
        const vyrData::EntityRange range = storage->createInstances(COUNT);
        // Passes COUNT - 1 as an id, which relies on a new storage numbering its instances from 0.
        if (range.size() != COUNT || storage->size() != COUNT || !isNew(*storage, COUNT - 1))
            return fail(state, "the instances are not all there");
    }
}

void bulkRival(benchmark::State& state) {
    for (auto _ : state) {
        Columns columns;
        columns.createMany(COUNT);
        // In new columns no id is free, so ids equal rows and COUNT - 1 is the last one.
        if (columns.size() != COUNT || columns.position(COUNT - 1) != START_POSITION ||
            columns.mass(COUNT - 1) != START_MASS)
            return fail(state, "the instances are not all there");
    }
}

const Comparison s_churn("entity-churn", churnOurs, churnRival);
const Comparison s_bulk("entity-bulk", bulkOurs, bulkRival);

} // namespace
} // namespace vyr::bench
