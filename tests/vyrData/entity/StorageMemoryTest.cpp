#include <vyrData/entity/EntityStorage.h>

#include "support/Allocations.h"
#include "support/Descriptions.h"

#include <gmock/gmock.h>

#include <cstdint>

namespace vyrData::test {
namespace {

using vyr::ref_ptr;

/// Rows of 32 + 32 + 8 + 4 bytes.
class StorageMemory : public vyr::test::DescriptionTest {
protected:
    static constexpr std::size_t ROW_BYTES = 76;

    StorageMemory() {
        describe("memory.Particle", R"xml(
            <Entity name="Particle">
                <Attribute.Scalar name="position" type="Vec3"/>
                <Attribute.Scalar name="velocity" type="Vec3"/>
                <Attribute.Scalar name="mass" type="Real"/>
                <Attribute.Scalar name="flags" type="UInt" format="32bit"/>
            </Entity>)xml",
                 "vyrEntity");
        m_particle = getEntity(vyr::Path("memory.Particle"));
    }

    /// The heap that a storage of that capacity holds, with all its columns on the CPU.
    [[nodiscard]] std::size_t bytesOf(std::size_t capacity, bool createInBulk) const {
        const std::size_t before = vyr::test::allocatedBytes();
        const ref_ptr<EntityStorage> storage = new EntityStorage(m_particle, "particles", createInBulk ? 64 : capacity);
        storage->createAllCpuBuffers();
        if (createInBulk)
            static_cast<void>(storage->createInstances(capacity));
        EXPECT_EQ(storage->capacity(), capacity);
        return vyr::test::allocatedBytes() - before;
    }

    EntityModel* m_particle = nullptr;
};

// What a storage holds besides its columns: each row's own pointer of 16 bytes, and 8 in the table of ids. Two
// capacities set apart what does not grow with them.
TEST_F(StorageMemory, IsItsColumnsAnd24BytesARowOfCapacity) {
    constexpr std::size_t SMALL = 20'000;
    constexpr std::size_t LARGE = 120'000;
    // Blocks that the system maps are rounded to pages.
    constexpr std::size_t SLACK = 128 * 1024;
    for (const bool createInBulk : {false, true}) {
        SCOPED_TRACE(createInBulk ? "grown by a bulk creation" : "made with the capacity");
        const std::size_t perRows = bytesOf(LARGE, createInBulk) - bytesOf(SMALL, createInBulk);
        const std::size_t expected = (LARGE - SMALL) * (ROW_BYTES + 24);
        EXPECT_GE(perRows + SLACK, expected);
        EXPECT_LE(perRows, expected + SLACK);
    }
}

} // namespace
} // namespace vyrData::test
