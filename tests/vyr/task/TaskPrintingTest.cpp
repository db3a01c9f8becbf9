/*
 * Checks the text that tasks print and the Graphviz files they write. The fixture captures
 * std::cout, so each test can compare the messages, and readGraph passes a written file to the
 * real dot program before it gives back the text. File names are relative and land in the
 * temporary folder.
 */
#include <vyr/PyString.h>
#include <vyr/task/LoopTask.h>

#include "support/CommaLocale.h"
#include "support/LogCapture.h"
#include "support/Scheduling.h"
#include "support/TempFolder.h"

#include <deque>
#include <filesystem>

namespace vyr {
namespace {

struct TaskPrinting : test::SchedulerTest {
    /// The file, with each task's address replaced by its name. Graphviz must accept it without a word.
    VyrString readGraph(const std::string& file, Task* top) {
        EXPECT_EQ(std::system(("dot -Tsvg -o out.svg '" + file + "' 2>errors").c_str()), 0);
        EXPECT_EQ(folder.read("errors"), "");
        VyrString text = folder.read(file);
        // Addresses differ from run to run, so only with names in their place can the text be
        // compared with a fixed one.
        top->traverse([&](Task* task) {
            text = text.replace(VyrString::format("%p", static_cast<void*>(task)), task->getName());
        });
        return text;
    }

    test::TempFolder folder;
    test::StreamCapture output{std::cout};
};

TEST_F(TaskPrinting, SumsUpParametersAndSubtasks) {
    const auto task = group({traced("a")});
    task->addParameter(new ScalarParameter("dt", vyrData::getFormat<float>()));
    task->addParameter(new PointerParameter("world"));
    task->print();
    EXPECT_EQ(output.take(), "--== Task: @group ==--\n[Parameters (2)]\n  dt, Scalar<Real:32bit>\n"
                             "  world, Pointer<ObjectPointer:64bit>\n[Subtasks (1)]\n  a\n--== END ==--\n");
}

TEST_F(TaskPrinting, DrawsGroupsAsClusters) {
    Task *first = traced("first"), *a = traced("a");
    const auto inner = group({a, traced("b")});
    const auto solver = group({traced("hidden")}, true);
    const auto top = group({first, inner, solver});
    top->setName("top");
    solver->setName("Solver");
    // A link to a group is drawn to its first subtask and a link from it leaves its last one, so
    // first points to a, and b to Solver. This extra link adds the arrow from a. Solver is drawn
    // as one node, without its subtask.
    solver->addDependency(a);

    const test::CommaLocale locale;
    top->writeTaskGraph("tasks.dot");
    EXPECT_EQ(output.take(), "Wrote task graph to file tasks.dot\n");
    EXPECT_EQ(readGraph("tasks.dot", top), R"(digraph top {
node [fontname=Helvetica, fontsize=11];
  node_Solver [style = "bold", label = "Solver"];
  node_Solver[fillcolor=olivedrab2, fontsize=20, shape=box];
    node_b -> node_Solver;
  subgraph cluster_group {
    label = "group";
    fontname = Helvetica;
    color = blue;
  node_b [style = "bold, filled", label = "b"];
  node_a [style = "bold, filled", label = "a"];
  node_a -> node_b;
  }
  node_first [style = "bold, filled", label = "first"];
  node_first -> node_a;
  node_a -> node_Solver;
}
)");

    top->writeTaskGraph("no/such/folder.dot");
    // /dev/full can be opened but refuses what is written to it, so success may be reported only
    // after the writing has worked.
    top->writeJobGraph("/dev/full");
    EXPECT_EQ(output.take(), "");
}

// Both jobs of a layer depend on both of the layer before, so the number of paths doubles with
// each layer and a walk along each path would not end in reasonable time. The 120 arrows are 29 *
// 4 between layers, 2 from Dispatch and 2 among the task's own three jobs.
TEST_F(TaskPrinting, DrawsEachJobAndEachLinkOnce) {
    constexpr int NUM_LAYERS = 30;
    const ref_ptr<Task> task = new Task("task");
    std::deque<Job> jobs(2 * NUM_LAYERS);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (i < 2)
            jobs[i].addDependency(task->getDispatchJob());
        // For i = 5 the layer starts at 4, so the parents are 2 and 3. For i < 2 the start wraps
        // around, and the test of i keeps the loop from running.
        for (std::size_t parent = i / 2 * 2 - 2; i >= 2 && parent < i / 2 * 2; ++parent)
            jobs[i].addDependency(&jobs[parent]);
    }
    HashTable<Job*, VyrString> names;
    names.insert(&jobs[0], "say \"hi\"");
    names.insert(task->getPreJob(), "ignored");
    task->writeJobGraph("jobs.dot", names);

    const VyrString text = readGraph("jobs.dot", task);
    EXPECT_EQ(pystring::count(text, "label"), 3 + 2 * NUM_LAYERS);
    EXPECT_EQ(pystring::count(text, "->"), 4 * NUM_LAYERS);
    EXPECT_THAT(text, testing::AllOf(testing::HasSubstr(R"([style = bold, label = "Pre"];)"),
                                     testing::HasSubstr(R"(label = "say \"hi\""];)")));
    EXPECT_EQ(output.take(), "Wrote task job graph to file jobs.dot\n");
}

TEST_F(TaskPrinting, QuotesAwkwardNamesAndKeepsThemInTheFolder) {
    std::filesystem::create_directory("each");
    const ref_ptr<Task> top = new LoopTask;
    for (const char* name : {"", "graph", "2d", "a b:\"c\"\\", "../up"}) {
        top->addSubtask(traced(name));
        top->setName(name);
        top->writeTaskGraph("tasks.dot");
        readGraph("tasks.dot", top);
    }

    top->writeDotFile("each");
    int numFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator("each")) {
        EXPECT_THAT(readGraph(entry.path(), top), testing::HasSubstr(".dot.svg\"];\n"));
        ++numFiles;
    }
    // One file for each of the five subtasks and one for top, which by now shares the name '../up'
    // with the last of them. A file written outside the folder or over another would be missing
    // here.
    EXPECT_EQ(numFiles, 6);
}

} // namespace
} // namespace vyr
