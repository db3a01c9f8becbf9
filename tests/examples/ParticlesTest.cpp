#include <vyr/clock/Clock.h>
#include <vyr/scheduler/Thread.h>
#include <vyr/statistics/Statistics.h>
#include <vyr/task/CpuKernel.h>
#include <vyrData/Buffer.h>
#include <vyrData/CpuBuffer.h>
#include <vyrData/entity/EntityStorage.h>

#include "Churn.h"
#include "support/Allocations.h"
#include "vyr/task/descriptions/TaskPlugins.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <sstream>
#include <vector>

namespace vyr {
namespace {

/// The demo's scene, from its own files, with the plug-ins built from its sources.
class ParticleDemo : public test::TaskPluginTest {
protected:
    ParticleDemo() { searchList().push_back(VYR_EXAMPLE_PARTICLES); }
    ~ParticleDemo() override { setNumThreads(1); }

    /// A scene of that many particles at their start.
    void load(std::size_t count) {
        m_scene = Component::load("Particles.Scene");
        ASSERT_NE(m_scene, nullptr);
        dynamic_cast<AbstractValue&>(*m_scene->getResource("count")).setExpression(std::to_string(count));
        taskAt(m_scene, "scatter")->execute();
        m_clock = dynamic_cast<Clock*>(m_scene->getResource("clock"));
        ASSERT_NE(m_clock, nullptr);
    }

    std::vector<Vec3> column(const char* name) const {
        auto* storage = dynamic_cast<vyrData::EntityStorage*>(m_scene->getResource("particles"));
        vyrData::CpuBuffer* rows = storage->getBuffer(name)->getCpuBuffer();
        rows->update();
        const auto* first = static_cast<const Vec3*>(rows->ptr());
        return {first, first + storage->size()};
    }

    void tick(int frames) {
        for (int frame = 0; frame < frames; ++frame)
            m_clock->tick(true);
    }

    ref_ptr<Component> m_scene;
    Clock* m_clock = nullptr;
};

TEST_F(ParticleDemo, FallsAsTheIntegratorSays) {
    setNumThreads(4);
    load(5000);
    const std::vector<Vec3> start = column("position");
    const std::vector<Vec3> push = column("velocity");
    ASSERT_EQ(start.size(), 5000u);

    // Half a second, in which none of them reaches the floor: v(n) = n g dt and x(n) = x(0) + n v(0) dt + n(n+1)/2 g
    // dt².
    constexpr int FRAMES = 30;
    tick(FRAMES);
    const double dt = m_clock->getTimeStep();
    const double g = realAt(m_scene, "gravity");
    const std::vector<Vec3> end = column("position");
    const std::vector<Vec3> velocity = column("velocity");
    for (std::size_t i = 0; i < start.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(end[i].y(), start[i].y() + FRAMES * (FRAMES + 1) / 2.0 * g * dt * dt, 1e-12);
        EXPECT_NEAR(end[i].x(), start[i].x() + FRAMES * push[i].x() * dt, 1e-12);
        EXPECT_EQ(end[i].z(), start[i].z());
        EXPECT_NEAR(velocity[i].y(), FRAMES * g * dt, 1e-12);
        if (HasFailure())
            break;
    }
}

TEST_F(ParticleDemo, BouncesTheSameOnOneThreadAsOnEight) {
    std::vector<Vec3> positions[2];
    std::size_t numRanges[2] = {};
    for (const int threads : {1, 8}) {
        setNumThreads(threads);
        load(20000);
        tick(300);
        positions[threads == 8] = column("position");
        numRanges[threads == 8] = dynamic_cast<CpuKernel&>(*taskAt(m_scene, "integrate")).getLastNumJobs();
    }
    EXPECT_GT(numRanges[1], numRanges[0]) << "the rows are cut up differently";
    ASSERT_EQ(positions[0].size(), 20000u);
    ASSERT_EQ(positions[1].size(), positions[0].size());
    EXPECT_EQ(std::memcmp(positions[0].data(), positions[1].data(), positions[0].size() * sizeof(Vec3)), 0);

    // They have bounced, and stay above the floor.
    double lowest = 1e9;
    for (const Vec3& position : positions[0])
        lowest = std::min(lowest, position.y());
    EXPECT_GE(lowest, 0.0);
    EXPECT_NE(column("velocity")[0].y(), 300 * realAt(m_scene, "gravity") * m_clock->getTimeStep());
}

// As the demo runs it, with its tasks reporting their timings. The count takes in every thread, and it goes on until
// the workers have done some of the ranges: on a busy machine they may not get to them for a while.
TEST_F(ParticleDemo, TicksWithoutAllocating) {
    Statistics& statistics = *Statistics::instance();
    const bool wasEnabled = statistics.getEnable();
    statistics.setEnable(true);
    constexpr int NUM_THREADS = 8, NUM_FRAMES = 20, MAX_NUM_FRAMES = 20000;
    setNumThreads(NUM_THREADS);
    load(20000);
    tick(3);

    Task* integrate = taskAt(m_scene, "integrate");
    std::array<bool, NUM_THREADS> hasWorked = {};
    const auto haveWorkersWorked = [&] { return std::count(hasWorked.begin() + 1, hasWorked.end(), true) > 0; };
    EXPECT_EQ(test::countAllocations([&] {
                  for (int frame = 0; frame < NUM_FRAMES || (!haveWorkersWorked() && frame < MAX_NUM_FRAMES); ++frame) {
                      tick(1);
                      for (const Job* range : integrate->getDispatchJob()->getChildDependencies())
                          if (range != integrate->getPostJob())
                              hasWorked.at(range->getAssignedThread()->getId()) = true;
                  }
              }),
              0u);
    EXPECT_TRUE(haveWorkersWorked()) << "no worker has run a range";
    statistics.setEnable(wasEnabled);
}

// A few hundred particles come and go in every tick, and once warm the heap stays where it was. scripts/soak.sh does
// the same for a hundred thousand ticks, and watches the resident size too.
TEST_F(ParticleDemo, KeepsItsHeapFlatWhileParticlesComeAndGo) {
    Statistics& statistics = *Statistics::instance();
    const bool wasEnabled = statistics.getEnable();
    statistics.setEnable(true);
    setNumThreads(4);
    test::DemoChurn demo(2000);
    demo.warmUp(1000, 20000);
    const std::vector<test::DemoChurn::Sample> samples = demo.run(4000, 500);

    std::ostringstream all;
    std::size_t fewest = ~std::size_t(0), most = 0;
    for (const test::DemoChurn::Sample& sample : samples) {
        all << sample << '\n';
        fewest = std::min(fewest, sample.numParticles);
        most = std::max(most, sample.numParticles);
    }
    EXPECT_LE(test::growth(samples, &test::DemoChurn::Sample::heapBytes), 4096u) << all.str();
    EXPECT_GT(most, fewest) << "the particles came and went";
    EXPECT_GE(fewest, 1000u);
    EXPECT_LE(most, 3000u);
    demo.storage().verifyConsistency();
    statistics.setEnable(wasEnabled);
}

} // namespace
} // namespace vyr
