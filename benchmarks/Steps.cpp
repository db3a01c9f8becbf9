// One step of the particle demo: a clock tick that runs its integrator over two columns of Vec3, beside a plain loop
// and tbb::parallel_for over the same layout.
#include <vyr/Init.h>
#include <vyr/clock/Clock.h>
#include <vyr/math/Vec.h>
#include <vyr/object/Component.h>
#include <vyr/scheduler/Thread.h>
#include <vyr/task/Task.h>
#include <vyr/value/AbstractValue.h>
#include <vyrData/Buffer.h>
#include <vyrData/CpuBuffer.h>
#include <vyrData/entity/EntityStorage.h>
#include <vyrIO/Environment.h>

#include "support/Bench.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <map>
#include <string>
#include <vector>

namespace vyr::bench {
namespace {

/// What the demo's description sets.
struct Constants {
    // Scene fills these four doubles by position, so a changed order here would still compile and
    // mix them up.
    double dt, gravity, floor, restitution;
};

/// The demo's integrator, as its plug-in has it.
inline void step(Vec3& x, Vec3& v, const Constants& c) {
    // The new velocity moves the position, not the old one. From rest at y = 2 with gravity -10
    // and dt 0.1, v.y becomes -1 and x.y 1.9. Sample compares results exactly, so the arithmetic
    // has to stay the same as in the plug-in, down to its order.
    v.y() += c.gravity * c.dt;
    x += v * c.dt;
    if (x.y() < c.floor) {
        // Mirrors the height at the floor: with the floor at 0, -0.1 becomes 0.1, and a speed of
        // -1 with restitution 0.5 becomes 0.5.
        x.y() = 2 * c.floor - x.y();
        v.y() = -v.y() * c.restitution;
    }
}

/// Some of the rows at the start of a benchmark, which must have taken exactly as many steps at its end.
class Sample {
public:
    Sample(const Vec3* positions, const Vec3* velocities, std::size_t size) {
        // The stride spreads at most NUM_ROWS samples over the column: 1,000,000 rows give a
        // stride of 1001 and 1000 samples, 10,000 rows a stride of 11 and 910 samples. The + 1
        // keeps the stride from being 0 when there are fewer than NUM_ROWS rows.
        for (std::size_t row = 0; row < size; row += size / NUM_ROWS + 1)
            m_rows.push_back({row, positions[row], velocities[row]});
    }

    // Replays the steps on a copy of each recorded row, one row after another, and wants exactly
    // equal numbers. This works because a row's step reads no other row. Call it after the timed
    // loop, when state.iterations() is the number of steps taken. The first wrong row ends the
    // check.
    void check(benchmark::State& state, const Vec3* positions, const Vec3* velocities, const Constants& c) const {
        for (Row row : m_rows) {
            for (benchmark::IterationCount i = 0; i < state.iterations(); ++i)
                step(row.x, row.v, c);
            if (positions[row.index] != row.x || velocities[row.index] != row.v)
                return fail(state, "row " + std::to_string(row.index) + " has not taken " +
                                       std::to_string(state.iterations()) + " steps");
        }
    }

private:
    static constexpr std::size_t NUM_ROWS = 1000;

    struct Row {
        std::size_t index;
        Vec3 x, v;
    };
    std::vector<Row> m_rows;
};

/// The demo's scene with that many particles, loaded once for each size.
class Scene {
public:
    static Scene& of(std::size_t count) {
        // A map never moves its elements, so the references handed out stay valid when another
        // size is added. try_emplace builds a Scene only for a new count.
        static std::map<std::size_t, Scene> s_scenes;
        return s_scenes.try_emplace(count, count).first->second;
    }

    explicit Scene(std::size_t count) {
        vyrCore::init();
        // The folders have to be in the search list before the load below looks for the scene and
        // its plug-ins.
        auto& searchList = vyrIO::Environment::instance()->getFilePath(vyrIO::Environment::PLUGIN).getFilePathList();
        searchList.push_back(VYR_BENCH_PARTICLES);
        searchList.push_back(VYR_BENCH_PLUGINS);

        m_scene = Component::load("Particles.Scene");
        // The count is set first, then scatter places the particles once. After this only the
        // clock moves them.
        resource<AbstractValue>("count").setExpression(std::to_string(count));
        resource<Task>("scatter").execute();
        m_clock = &resource<Clock>("clock");
        m_storage = &resource<vyrData::EntityStorage>("particles");
        // Plain copies, so that the check and the rival compute with the numbers the scene had
        // when it was loaded.
        m_constants = {m_clock->getTimeStep(), real("gravity"), real("floor"), real("restitution")};
    }

    [[nodiscard]] Clock& clock() const { return *m_clock; }
    [[nodiscard]] const Constants& constants() const { return m_constants; }
    [[nodiscard]] std::size_t size() const { return m_storage->size(); }

    /// The column's rows, up to date on the CPU.
    [[nodiscard]] const Vec3* column(const char* name) const {
        vyrData::CpuBuffer* rows = m_storage->getBuffer(name)->getCpuBuffer();
        // Brings over what the ticks have written, so callers ask for the column again after
        // ticking instead of keeping the pointer.
        rows->update();
        return static_cast<const Vec3*>(rows->ptr());
    }

private:
    template <typename T>
    T& resource(const char* path) const {
        // A resource of another type throws std::bad_cast here.
        return dynamic_cast<T&>(*m_scene->getResource(path));
    }

    double real(const char* path) const { return resource<AbstractValue>(path).get<double>(); }

    // Holds the scene for as long as the plain pointers below, which were looked up in it, are
    // used.
    ref_ptr<Component> m_scene;
    Clock* m_clock = nullptr;
    vyrData::EntityStorage* m_storage = nullptr;
    Constants m_constants{};
};

/// The same particles in the same layout, two columns, for the rivals.
struct Columns {
    static Columns& of(std::size_t count) {
        static std::map<std::size_t, Columns> s_columns;
        // The copy is taken on first use, from wherever the scene's particles are by then, and
        // moves on independently afterwards.
        return s_columns.try_emplace(count, Scene::of(count)).first->second;
    }

    explicit Columns(const Scene& scene)
        : positions(scene.column("position"), scene.column("position") + scene.size()),
          velocities(scene.column("velocity"), scene.column("velocity") + scene.size()), constants(scene.constants()) {}

    // Takes the half-open range from begin to end. Disjoint ranges may run at the same time, since
    // each row changes only itself.
    void step(std::size_t begin, std::size_t end) {
        for (std::size_t row = begin; row != end; ++row)
            bench::step(positions[row], velocities[row], constants);
    }

    std::vector<Vec3> positions, velocities;
    Constants constants;
};

void tickOurs(benchmark::State& state, std::size_t count, int numThreads) {
    setNumThreads(numThreads);
    Scene& scene = Scene::of(count);
    // Recorded anew on each call, because the scene is kept between benchmarks and goes on from
    // where the last one left it. It is done before the loop, so it is not timed.
    const Sample sample(scene.column("position"), scene.column("velocity"), scene.size());
    for (auto _ : state)
        scene.clock().tick(true);
    sample.check(state, scene.column("position"), scene.column("velocity"), scene.constants());
    // Counts one item per particle and step: 10 iterations over 1,000,000 particles are 10,000,000
    // items.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

template <typename Loop>
void tickRival(benchmark::State& state, std::size_t count, const Loop& loop) {
    Columns& columns = Columns::of(count);
    const Sample sample(columns.positions.data(), columns.velocities.data(), count);
    for (auto _ : state) {
        loop(columns);
        // Makes the compiler treat the columns as read here, so that it can not drop or merge the
        // writes of separate iterations.
        benchmark::ClobberMemory();
    }
    sample.check(state, columns.positions.data(), columns.velocities.data(), columns.constants);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

void plainLoop(Columns& columns) {
    columns.step(0, columns.positions.size());
}

void parallelFor(Columns& columns) {
    // Returns only when all ranges are done, so one iteration is one whole step.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, columns.positions.size()),
                      [&](const tbb::blocked_range<std::size_t>& rows) { columns.step(rows.begin(), rows.end()); });
}

constexpr int ALL_CORES = -1;

// Both sizes are set before main, so VYR_BENCH_TINY has to be in the environment when the program
// starts.
const std::size_t LARGE = size(1'000'000, 20'000);
const std::size_t SMALL = size(10'000, 2'000);

using benchmark::State;

// Constructing these objects registers the benchmarks before main; the lambdas run later.
const Comparison s_oneThread(
    "step-1-thread", [](State& state) { tickOurs(state, LARGE, 1); },
    [](State& state) { tickRival(state, LARGE, plainLoop); });
const Comparison s_large(
    "step-large", [](State& state) { tickOurs(state, LARGE, ALL_CORES); },
    [](State& state) { tickRival(state, LARGE, parallelFor); });
// With fewer rows, the fixed cost of starting a step weighs more than in step-large.
const Comparison s_small(
    "step-small", [](State& state) { tickOurs(state, SMALL, ALL_CORES); },
    [](State& state) { tickRival(state, SMALL, parallelFor); });

} // namespace
} // namespace vyr::bench
