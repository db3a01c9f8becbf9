/*
 * Tests the scheduler with random task trees that check their own order. build() makes the tree
 * and records for each node what must have run before it, shuffle() switches tasks on and off, and
 * run() executes the root. Each task's callback leads to work(), which compares the run counts of
 * the required nodes with what they should be by then; runAndCheck() looks at the final counts.
 * Call shuffle() before the first run, since it brings the model's isOn in line with the tasks.
 */
#include <vyr/object/RebindScope.h>
#include <vyr/scheduler/JobKinds.h>
#include <vyr/task/LoopTask.h>
#include <vyr/task/ProxyTask.h>

#include "support/Allocations.h"
#include "support/Scheduling.h"

#include <deque>
#include <random>
#include <set>

namespace vyr {
namespace {

/// A random task graph, and a model of it by which each task checks, as it runs, that it is its turn.
///
/// The counts of runs are plain numbers, so ThreadSanitizer also sees whether the order is one of happening before.
class RandomGraph {
public:
    explicit RandomGraph(unsigned seed) : m_random(seed) {
        const RebindScope noRebind(false);
        build(nullptr, 0);
        addLinksBetweenGroups();
    }

    /// Switches some tasks off and the others on, and now and then picks one to throw.
    void shuffle(bool mayFail) {
        // Nodes are stored parent first, so the parent's isOn is already up to date here. The root
        // stays on, and a node below one that is off counts as off even if it is enabled itself.
        for (Node& node : m_nodes) {
            node.task->setEnable(!node.parent || pick(12) != 0);
            node.isOn = node.task->isEnabled() && (!node.parent || node.parent->isOn);
        }
        Node& candidate = m_nodes[pick(m_nodes.size())];
        m_failing = mayFail && candidate.isOn && pick(4) == 0 ? &candidate : nullptr;
    }

    void run() {
        for (Node& node : m_nodes)
            node.numRuns = 0;
        m_nodes.front().task->execute();
    }

    void runAndCheck() {
        if (m_failing)
            EXPECT_THROW(run(), std::logic_error);
        else
            run();

        // The number is never reset, and it is checked after a failed run too. The run counts
        // below are compared only without a failure, since a throw cuts the run short.
        ASSERT_EQ(m_numOutOfTurn, 0);
        for (const Node& node : m_nodes) {
            ASSERT_FALSE(node.task->isRunning());
            if (!m_failing) {
                ASSERT_EQ(node.numRuns, node.isOn ? node.expectedRuns : 0);
            }
        }
    }

private:
    struct Node;

    /// In each of `numRounds` rounds, the other node must have done its share of runs before this one does any.
    struct Requirement {
        const Node* other;
        int numRounds;
    };

    struct Node {
        Node* parent = nullptr;
        ref_ptr<Task> task;
        int expectedRuns = 1;
        int numIterations = 1;
        bool isInMainGraph = true; ///< It is neither in a loop nor executed by another.
        std::size_t index = 0;
        std::size_t end = 0; ///< The nodes below it have the indices up to here.
        const Thread* thread = nullptr;
        std::vector<Requirement> requirements;
        TaskJob nestingJob;

        bool isOn = true;
        int numRuns = 0;
    };

    std::size_t pick(std::size_t count) { return m_random() % count; }

    void work(Node& node) {
        bool isInTurn = !node.thread || Task::getSingleThreadMode() || Thread::getCurrentThread() == node.thread;
        for (const auto& [other, numRounds] : node.requirements) {
            // A child of a loop that runs twice with 3 iterations has 6 expected runs, and 2
            // rounds for its parent. At numRuns 4 the round is 4 / 3 = 1, so the loop must have
            // run exactly 2 times by now.
            const int round = node.numRuns / (node.expectedRuns / numRounds);
            const int expected = other->isOn ? (round + 1) * (other->expectedRuns / numRounds) : 0;
            isInTurn = isInTurn && other->numRuns == expected;
        }
        m_numOutOfTurn += !isInTurn;
        // Thrown before the count goes up, so a task that requires this one and runs all the same
        // finds the count too low and is noted as out of turn.
        if (&node == m_failing)
            throw std::logic_error("picked to fail");
        ++node.numRuns;
    }

    Node& build(Node* parent, int depth, bool isNested = false) {
        Node& node = m_nodes.emplace_back();
        node.index = m_nodes.size() - 1;
        node.parent = parent;
        if (parent) {
            node.expectedRuns = parent->expectedRuns * parent->numIterations;
            node.isInMainGraph = parent->isInMainGraph && !isNested && !dynamic_cast<LoopTask*>(parent->task.get());
            node.requirements.push_back({parent, parent->expectedRuns});
        }

        enum Kind { GROUP, LOOP, PROXY, JOB };
        const std::size_t kind = depth == 0 ? +GROUP : depth == 4 ? 4 : pick(8);
        node.task = kind == LOOP ? new LoopTask : kind == PROXY ? new ProxyTask("proxy", Path()) : new Task("task");
        if (kind == GROUP || kind > JOB) {
            node.task->getDispatchJob()->setCallback([this, &node] { work(node); });
        } else {
            m_callbacks.emplace_back([this, &node](Task*) { work(node); });
            node.task->getStartEvent().addCallback(&m_callbacks.back());
        }

        if (kind == LOOP) {
            const int count = static_cast<int>(pick(4));
            dynamic_cast<Value<std::uint64_t>&>(*node.task->getResource("numIterations")).set(count);
            // A loop set to 0 iterations is still expected to run its subtasks once.
            node.numIterations = std::max(count, 1);
        }
        if (kind == GROUP || kind == LOOP) {
            addSubtasks(node, depth);
        } else if (kind == PROXY) {
            static_cast<ProxyTask&>(*node.task).setTarget(build(&node, depth + 1, true).task);
        } else if (kind == JOB) {
            node.nestingJob.init(build(&node, depth + 1, true).task);
            node.task->addJob(&node.nestingJob);
        }

        if (pick(6) == 0) {
            node.task->setTargetThread(Thread::getThread(pick(getNumThreads())));
            node.task->traverse([&](Task* pinned) {
                // Nothing after this subtree has been built yet, so going to the end covers just
                // this node and those below it. A thread noted earlier for an inner node is
                // replaced by what its task now reports.
                for (std::size_t i = node.index; i < m_nodes.size(); ++i)
                    m_nodes[i].thread = m_nodes[i].task == pinned ? pinned->getTargetThread() : m_nodes[i].thread;
            });
        }
        node.end = m_nodes.size();
        return node;
    }

    void addSubtasks(Node& group, int depth) {
        const bool isParallel = pick(3) != 0;
        group.task->setParallelDispatch(isParallel);
        std::vector<Node*> siblings;
        std::vector<std::set<std::size_t>> predecessors;
        for (std::size_t count = depth == 0 ? 10 : pick(6), i = 0; i < count; ++i) {
            Node& node = *siblings.emplace_back(&build(&group, depth + 1));
            predecessors.emplace_back();
            node.task->setEnable(pick(2) == 0);
            group.task->addSubtask(node.task);

            for (std::size_t k = 0; k < i; ++k) {
                if (isParallel && pick(4) != 0)
                    continue;
                if (isParallel)
                    node.task->addDependency(siblings[k]->task);
                // Takes over what the predecessor waits for: if 2 follows 1 and 1 follows 0, then
                // 2 also requires 0. In a serial group each earlier sibling is a predecessor
                // without an explicit dependency.
                predecessors[i].insert(predecessors[k].begin(), predecessors[k].end());
                predecessors[i].insert(k);
            }
            for (const std::size_t k : predecessors[i])
                require(*siblings[k], node, node.expectedRuns);
        }
    }

    void addLinksBetweenGroups() {
        for (int attempt = 0; attempt < 40; ++attempt) {
            Node& first = m_nodes[pick(m_nodes.size())];
            Node& second = m_nodes[pick(m_nodes.size())];
            // The first subtree ends before the second begins, so neither holds the other. Sibling
            // links also lead from lower to higher indices, so these links close no cycle.
            if (first.isInMainGraph && second.isInMainGraph && first.end <= second.index) {
                second.task->addDependency(first.task);
                require(first, second, 1);
            }
        }
    }

    void require(const Node& first, Node& second, int numRounds) {
        for (std::size_t i = first.index; i < first.end; ++i)
            second.requirements.push_back({&m_nodes[i], numRounds});
    }

    std::mt19937 m_random;
    // The start events hold pointers to these, so they must not move as more are added. Declared
    // before the nodes, they also outlive the nodes' references to the tasks.
    std::deque<Callback1<Task*>> m_callbacks;
    // A deque keeps its elements in place as it grows: build() holds a reference while it adds
    // children, and callbacks and requirements refer to nodes.
    std::deque<Node> m_nodes;
    const Node* m_failing = nullptr;
    std::atomic<int> m_numOutOfTurn = 0;
};

struct RandomGraphs : test::SchedulerTest, testing::WithParamInterface<int> {
    RandomGraphs() { useThreads(GetParam()); }
};

TEST_P(RandomGraphs, RunEachTaskAsOftenAsItShouldAndInItsTurn) {
    for (unsigned seed = 0; seed < 40; ++seed) {
        RandomGraph graph(seed);
        for (int run = 0; run < 15; ++run) {
            graph.shuffle(true);
            // An ASSERT inside runAndCheck() only returns from that function; this ends the test
            // as well.
            ASSERT_NO_FATAL_FAILURE(graph.runAndCheck()) << "seed " << seed << ", run " << run;
        }
    }
}

TEST_P(RandomGraphs, AllocateNothingWhenTheyRunAgain) {
    RandomGraph graph(7);
    graph.shuffle(false);
    // This first run may still allocate. The runs counted below repeat it with the same tasks
    // switched on, and none throws, as shuffle(false) picks no task to fail.
    graph.runAndCheck();
    EXPECT_GT(test::countAllocations([] { RandomGraph(0); }), 0u) << "the counter must work";
    EXPECT_EQ(test::countAllocations([&] {
                  for (int run = 0; run < 50; ++run)
                      graph.run();
              }),
              0u);
}

INSTANTIATE_TEST_SUITE_P(OnThreads, RandomGraphs, testing::Values(0, 1, 2, 8, 32), testing::PrintToStringParamName());

} // namespace
} // namespace vyr
