// A graph of 1,000 tasks, 10 layers of 100 in which each task runs after two of the layer above, beside the same graph
// in a oneTBB flow graph. The tasks are empty, or each busy for 5 microseconds.
#include <vyr/Init.h>
#include <vyr/scheduler/Thread.h>
#include <vyr/task/Task.h>

#include "support/Bench.h"

#include <tbb/flow_graph.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <vector>

namespace vyr::bench {
namespace {

constexpr std::size_t NUM_LAYERS = 10, WIDTH = 100;

/// The parents of task `column` in the layer below the first.
constexpr std::size_t parent(std::size_t column, std::size_t which) {
    return (column + which) % WIDTH;
}

/// What each task does on both sides: it waits for as long as it is told, and checks that its parents have run in this
/// round before it.
class Work {
public:
    explicit Work(std::chrono::nanoseconds busy) : m_busy(busy), m_rounds(NUM_LAYERS * WIDTH) {}

    void newRound() { ++m_round; }

    void run(std::size_t layer, std::size_t column) {
        if (m_busy.count()) {
            const auto end = std::chrono::steady_clock::now() + m_busy;
            while (std::chrono::steady_clock::now() < end) {
            }
        }
        if (layer > 0)
            for (std::size_t which : {0, 1})
                if (m_rounds[(layer - 1) * WIDTH + parent(column, which)].load(std::memory_order_acquire) != m_round)
                    m_numEarly.fetch_add(1, std::memory_order_relaxed);
        m_rounds[layer * WIDTH + column].store(m_round, std::memory_order_release);
    }

    void check(benchmark::State& state) const {
        if (m_numEarly.load() != 0)
            return fail(state, std::to_string(m_numEarly.load()) + " tasks ran before a parent");
        for (const auto& round : m_rounds)
            if (round.load() != m_round)
                return fail(state, "a task has not run in every round");
    }

private:
    const std::chrono::nanoseconds m_busy;
    std::uint64_t m_round = 0;
    std::vector<std::atomic<std::uint64_t>> m_rounds; ///< The last round in which each task ran.
    std::atomic<std::size_t> m_numEarly = 0;
};

void runOurs(benchmark::State& state, std::chrono::nanoseconds busy) {
    vyrCore::init();
    setNumThreads(-1);
    Work work(busy);
    const ref_ptr<Task> graph = new Task("graph");
    graph->setParallelDispatch(true);
    std::vector<Task*> tasks;
    for (std::size_t layer = 0; layer < NUM_LAYERS; ++layer)
        for (std::size_t column = 0; column < WIDTH; ++column) {
            Task* task = new Task("task", [&work, layer, column] { work.run(layer, column); });
            graph->addSubtask(task);
            if (layer > 0)
                for (std::size_t which : {0, 1})
                    task->addDependency(tasks[(layer - 1) * WIDTH + parent(column, which)]);
            tasks.push_back(task);
        }

    for (auto _ : state) {
        work.newRound();
        graph->execute();
    }
    work.check(state);
}

void runRival(benchmark::State& state, std::chrono::nanoseconds busy) {
    using namespace tbb::flow;
    Work work(busy);
    graph flow;
    broadcast_node<continue_msg> start(flow);
    std::deque<continue_node<continue_msg>> nodes;
    for (std::size_t layer = 0; layer < NUM_LAYERS; ++layer)
        for (std::size_t column = 0; column < WIDTH; ++column) {
            continue_node<continue_msg>& node = nodes.emplace_back(flow, [&work, layer, column](const continue_msg&) {
                work.run(layer, column);
                return continue_msg();
            });
            if (layer == 0)
                make_edge(start, node);
            else
                for (std::size_t which : {0, 1})
                    make_edge(nodes[(layer - 1) * WIDTH + parent(column, which)], node);
        }

    for (auto _ : state) {
        work.newRound();
        start.try_put(continue_msg());
        flow.wait_for_all();
    }
    work.check(state);
}

using benchmark::State;
using std::chrono::microseconds;

const Comparison s_empty(
    "graph-empty", [](State& state) { runOurs(state, microseconds(0)); },
    [](State& state) { runRival(state, microseconds(0)); });
const Comparison s_work(
    "graph-work", [](State& state) { runOurs(state, microseconds(5)); },
    [](State& state) { runRival(state, microseconds(5)); });

} // namespace
} // namespace vyr::bench
