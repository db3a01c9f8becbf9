#pragma once

#include <vyr/clock/Clock.h>
#include <vyr/object/Component.h>
#include <vyrData/entity/EntityStorage.h>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <vector>

namespace vyr::test {

/// The particle demo's scene, ticked while particles come and go: before each tick up to 300 are destroyed at random
/// rows and up to 300 created, one at a time and in bulk, so that the count wanders within 1000 of its start. The
/// demo's files and plug-ins must be in the search list.
class DemoChurn {
public:
    struct Sample {
        std::uint64_t tick;
        std::size_t heapBytes;
        std::size_t residentBytes;
        std::size_t numParticles;
    };

    /// Loads the scene with that many particles, at least 1300, and scatters them.
    explicit DemoChurn(std::size_t numParticles);

    /// One tick of the clock, after the particles have come and gone.
    void tick();

    /// Ticks at least `numTicks` times, and on until every worker has run ranges of the task "integrate", since a
    /// thread makes what it needs for itself when it first does; on a busy machine that may take a while. Gives up
    /// after `maxTicks`, and returns the ticks it took.
    std::uint64_t warmUp(std::uint64_t numTicks, std::uint64_t maxTicks);

    /// Ticks that often, sampling the memory after every `interval` ticks (the first sample after the first
    /// interval).
    std::vector<Sample> run(std::uint64_t numTicks, std::uint64_t interval);

    [[nodiscard]] Component& scene() const { return *m_scene; }
    [[nodiscard]] vyrData::EntityStorage& storage() const { return *m_storage; }

    /// The bytes of memory that the process has in RAM now.
    [[nodiscard]] static std::size_t residentBytes();

private:
    void churn();
    std::size_t draw(std::size_t bound);

    ref_ptr<Component> m_scene;
    vyrData::EntityStorage* m_storage = nullptr;
    Clock* m_clock = nullptr;
    std::size_t m_target; ///< The count at the start.
    std::uint64_t m_state = 0x853C49E6748FEA9Bu;
    std::vector<vyrData::EntityPtr> m_doomed;
};

/// How far the highest of the later half of the samples lies above the highest of the earlier half, in bytes; 0 when
/// it does not. Memory that stays flat once warm gives 0 or nearly, a leak ever more as the run goes on.
[[nodiscard]] std::size_t growth(const std::vector<DemoChurn::Sample>& samples, std::size_t DemoChurn::Sample::*bytes);

std::ostream& operator<<(std::ostream& stream, const DemoChurn::Sample& sample);

} // namespace vyr::test
