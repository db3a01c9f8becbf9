/*
 * Builds small graphs of tasks and jobs, runs them and compares what ran, and in which order, with
 * an expected string. Traced tasks leave a letter each, traceOf runs a task and gives back the
 * letters, and group puts its tasks in a row unless the second argument lets them run side by
 * side. The first tests cover the graph itself: links, places, replacements, added jobs and
 * parameters. The later ones cover proxies, which run a task that sits elsewhere, mostly with
 * several numbers of threads, as the result must not depend on timing.
 */
#include <vyr/object/Model.h>
#include <vyr/observer_ptr.h>
#include <vyr/task/LoopTask.h>
#include <vyr/task/ProxyTask.h>

#include "support/Descriptions.h"
#include "support/LogCapture.h"
#include "support/Scheduling.h"

#include <thread>

namespace vyr {
namespace {

using test::failureOf;
using testing::ElementsAre;
using testing::HasSubstr;

using TaskGraph = test::SchedulerTest;

ref_ptr<Task> loopOf(std::uint64_t numIterations) {
    const ref_ptr<Task> loop = new LoopTask;
    dynamic_cast<Value<std::uint64_t>&>(*loop->getResource("numIterations")).set(numIterations);
    return loop;
}

// The second round repeats the checks after a run, as a run may neither add links nor use them up.
TEST_F(TaskGraph, IsWiredOnceAndForAll) {
    Task *a = traced("a"), *b = traced("b"), *c = traced("c");
    const auto serial = group({a, b, c});
    for (int run = 0; run < 2; ++run) {
        EXPECT_THAT(serial->getDispatchJob()->getChildDependencies(),
                    ElementsAre(serial->getPostJob(), a->getPreJob(), b->getPreJob(), c->getPreJob()));
        // Dispatch itself, and one for each of the three subtasks.
        EXPECT_EQ(serial->getPostJob()->getNumDependencies(), 4u);
        EXPECT_EQ(b->getPreJob()->getNumDependencies(), 2u);
        EXPECT_EQ(traceOf(serial), "abc");
    }
    EXPECT_TRUE(c->hasDependency(a));
    EXPECT_FALSE(a->hasDependency(c));
    EXPECT_EQ(b->getGroup(), serial);
}

TEST_F(TaskGraph, PlacesSubtasksWhereTheyAreAskedFor) {
    const auto tasks = group({traced("a"), traced("e")});
    tasks->addSubtaskAfter(traced("b"), "a");
    tasks->addSubtaskBefore(traced("d"), "e");
    tasks->addSubtaskBetween(traced("c"), "b", "d");
    // No neighbour has this name, so the task is not taken in. The ref_ptr owns it during the
    // call, since no group does.
    tasks->addSubtaskAfter(ref_ptr(traced("x")), "nobody");
    EXPECT_EQ(traceOf(tasks), "abcde");

    tasks->serialize();
    tasks->removeSubtask("b");
    tasks->removeSubtask("d");
    EXPECT_EQ(traceOf(tasks), "ace");

    Task* c = tasks->getSubtask("c");
    c->setModel(new Model("Model", "fast"));
    EXPECT_EQ(tasks->getSubtask("c:fast"), c);
    EXPECT_EQ(tasks->getSubtask("c:slow"), nullptr);
    EXPECT_EQ(failureOf([&] { tasks->addSubtask(nullptr); }), "Error adding subtask: null pointer\n");
    EXPECT_DEATH(group({traced("x")})->addSubtask(c), "Subtask 'c' is already part of a group!");

    tasks->removeAllSubtasks();
    EXPECT_EQ(traceOf(tasks), "");
}

// Both groups may run their subtasks side by side, so the order can only come from serialize,
// whose argument carries it into the inner group. The second call must not double the links: c
// still has b as its one parent.
TEST_F(TaskGraph, IsSerializedAndTraversedInListOrder) {
    const auto inner = group({traced("b"), traced("c")}, true);
    const auto outer = group({traced("a"), inner, traced("d")}, true);
    outer->serialize(true);
    outer->serialize(true);
    EXPECT_EQ(traceOf(outer), "abcd");
    EXPECT_THAT(inner->getSubtask("c")->getParents(), ElementsAre(inner->getSubtask("b")));

    // Each group shows up as 'g'. Parents first gives outer g, a, inner g, b, c, d; parents last
    // gives a, b, c, inner g, d, outer g.
    for (const auto& [preOrder, expected] : {std::pair(true, "gagbcd"), {false, "abcgdg"}}) {
        std::string initials;
        outer->traverse([&](Task* task) { initials += task->getName()[0]; }, preOrder);
        EXPECT_EQ(initials, expected);
    }
}

TEST_F(TaskGraph, KeepsItsOrderWhicheverWayADisabledTaskComesAndGoes) {
    enum Step { DISABLE, ADD, LINK, REPLACE_NEIGHBOUR };
    for (const std::uint64_t numIterations : {0, 2}) {
        // std::next_permutation reaches all 24 orders only from the ascending one, which is how
        // the enumerators are declared.
        std::array steps = {DISABLE, ADD, LINK, REPLACE_NEIGHBOUR};
        do {
            // They are added backwards, so only the links can bring them into order.
            const ref_ptr<Task> parent = numIterations ? loopOf(numIterations) : group({});
            parent->setParallelDispatch(true);
            const ref_ptr<Task> b = traced("b");
            parent->addSubtask(traced("c"));
            parent->addSubtask(traced("a"));
            for (const Step step : steps) {
                if (step == DISABLE) {
                    b->setEnable(false);
                } else if (step == ADD) {
                    parent->addSubtask(b);
                } else if (step == LINK) {
                    b->addDependency(parent->getSubtask("a"));
                    parent->getSubtask("c")->addDependency(b);
                } else {
                    // When LINK came first, the new a must take over the link to b, or b would no
                    // longer wait for it.
                    parent->getSubtask("a")->replace(traced("a"));
                }
            }

            const auto repeated = [&](const std::string& round) { return numIterations ? round + round : round; };
            // The disabled b does no work, but c must still wait for a through it, as the two have
            // no direct link.
            EXPECT_EQ(traceOf(parent), repeated("ac"));
            b->setEnable(true);
            EXPECT_EQ(traceOf(parent), repeated("abc"));
            b->setEnable(false);
            // c was added before a, so 'ac' shows that the order which led through b outlasts its
            // removal.
            parent->removeSubtask(b);
            EXPECT_EQ(traceOf(parent), repeated("ac"));
            parent->traverse([&](Task* task) { task->setEnable(task == parent); });
            EXPECT_EQ(traceOf(parent), "");
        } while (std::next_permutation(steps.begin(), steps.end()));
    }
}

// The flag starts as true. In the first run toggle turns it to false before b has its turn, so
// only c leaves a letter; the second run turns it back and gives 'bc'. Whether b is enabled must
// thus be read when its turn comes, not when the group starts.
TEST_F(TaskGraph, LetsATaskSwitchALaterOneOff) {
    const ref_ptr<Value<bool>> flag = new Value<bool>("flag", true);
    Task* b = traced("b");
    dynamic_cast<AbstractValue&>(*b->getResource("enabled")).bind(flag);
    const auto tasks = group({new Task("toggle", [&] { flag->set(!flag->get()); }), b, traced("c")});
    useThreads(4);
    EXPECT_EQ(traceOf(tasks), "c");
    EXPECT_EQ(traceOf(tasks), "bc");
}

TEST_F(TaskGraph, HandsAPlaceOverToAReplacement) {
    const auto tasks = group({traced("a"), traced("b"), traced("c")});
    const observer_ptr<Task> replaced = tasks->getSubtask("a");
    replaced->replace(traced("x"));
    tasks->addSubtask(traced("d"));
    EXPECT_EQ(replaced, nullptr);
    EXPECT_EQ(traceOf(tasks), "xbcd");

    const ref_ptr<Component> scene = new Component;
    scene->addObject(tasks);
    tasks->replace(traced("y"));
    EXPECT_THAT(scene->getObjects(), ElementsAre(scene->getObject("y")));
}

// a and the parameter serve a group and then a loop, and each parent is destroyed at the end of
// its pass. Adding a to the loop depends on the group having let go of it, since a task can be
// part of one group only.
TEST_F(TaskGraph, LeavesNothingBehindInWhatOutlivesIt) {
    const ref_ptr<Task> a = traced("a");
    const ref_ptr<Parameter> parameter = new ScalarParameter("p", nullptr);
    for (const bool isLoop : {false, true}) {
        const ref_ptr<Task> parent = isLoop ? loopOf(2) : group({});
        parent->addSubtask(a);
        parent->addSubtask(traced("b"));
        parent->addParameter(parameter);
        parent->execute();
    }
    takeTrace();
    EXPECT_TRUE(a->getPostJob()->getChildDependencies().empty());
    EXPECT_EQ(a->getPreJob()->getNumDependencies(), 0u);
    EXPECT_EQ(parameter->getTask(), nullptr);
    EXPECT_EQ(traceOf(a), "a");
}

TEST_F(TaskGraph, RunsAddedJobsInEachIterationAndKeepsSubtasksWhenTheyAreRemoved) {
    const auto loop = loopOf(2);
    Job job([this] { note("j"); }, 1);
    Job behind([this] { note("b"); }, 1);
    loop->addJob(&job);
    behind.addDependency(&job);
    // The first child of job is the one that addJob linked to it. Making it wait for behind as
    // well draws behind into the iteration, though behind was never added itself.
    job.getChildDependencies().front()->addDependency(&behind);
    EXPECT_EQ(traceOf(loop), "jb") << "without subtasks it is a plain task";
    loop->addSubtask(traced("a"));
    EXPECT_THAT(traceOf(loop), testing::AnyOf("jbajba", "jabjab"));
    loop->setEnable(false);
    EXPECT_EQ(traceOf(loop), "");
    loop->setEnable(true);
    loop->removeAllJobs();
    EXPECT_EQ(traceOf(loop), "aa");
}

// A job that was taken out would otherwise still count "Dispatch" as a parent, and never run once it was added again.
TEST_F(TaskGraph, GivesBackAddedJobsFitToBeAddedAgain) {
    useThreads(2);
    const ref_ptr<Task> task = new Task("task");
    Job job([this] { note("j"); }, 1);
    task->addJob(&job);
    EXPECT_EQ(traceOf(task), "j");

    task->removeAllJobs();
    EXPECT_EQ(job.getNumDependencies(), 0u);
    EXPECT_THAT(job.getChildDependencies(), testing::IsEmpty());
    EXPECT_EQ(traceOf(task), "");

    task->addJob(&job);
    ASSERT_EQ(job.getNumDependencies(), 1u);
    ASSERT_THAT(job.getChildDependencies(), ElementsAre(task->getPostJob()));
    // Dispatch and the job make two; a link kept from the first time would make three.
    EXPECT_EQ(task->getPostJob()->getNumDependencies(), 2u);
    EXPECT_EQ(traceOf(task), "j");
}

// The expected string reads in steps: 'XBA' for the additions, 'X' for the removal, 'u0u1' for the
// updates, '|' for the start, 'work', 'AB' for the commits and '|' for the completion. Updates
// thus come before the start event, and commits before the completion event.
TEST_F(TaskGraph, NumbersItsParametersAndRunsTheirHooksAroundTheWork) {
    struct Hooked : ScalarParameter {
        Hooked(const char* name, std::string& log) : ScalarParameter(name, nullptr), trace(log) {}
        void update() override { trace += "u" + std::to_string(getIndex()); }
        void commit() override { trace += getName().c_str(); }
        std::string& trace;
    };
    std::string trace;
    const Callback1<Task*> onEvent = [&](Task*) { trace += '|'; };
    const Callback2<Task*, Parameter*> onChange = [&](Task*, Parameter* parameter) {
        trace += parameter->getName()[0];
    };
    const ref_ptr<Task> task = new Task("task", [&] { trace += "work"; });
    task->getStartEvent().addCallback(&onEvent);
    task->getCompletionEvent().addCallback(&onEvent);
    task->getAddParameterEvent().addCallback(&onChange);
    task->getRemoveParameterEvent().addCallback(&onChange);

    task->addParameter(new Hooked("X", trace));
    task->addParameter(new Hooked("B", trace));
    // Inserted at index 1, A makes the list X, A, B. Once X is gone, the numbers close up to A at
    // 0 and B at 1.
    task->addParameter(new Hooked("A", trace), 1);
    task->removeParameter(task->getParameter("X"));
    task->execute();
    EXPECT_EQ(trace, "XBAXu0u1|workAB|");
    EXPECT_EQ(task->getScalarParameter("B"), task->getParameter(1));
    EXPECT_EQ(task->getPointerParameter("B"), nullptr);
}

using Proxies = test::SchedulerTest;

TEST_F(Proxies, FindTheirTargetOnceAndHandItTheirParameters) {
    const vyrData::AbstractFormat* real = vyrData::getFormat<double>();
    const ref_ptr<Component> scene = new Component("scene");
    auto* proxy = new ProxyTask("proxy", Path("doubler"));
    proxy->addParameter(new ScalarParameter("x", real, Parameter::READ, "@number"));
    proxy->addParameter(new ScalarParameter("unknown", real));
    scene->addObject(proxy);
    proxy->execute();
    EXPECT_EQ(scene->getResource("proxy.x"), nullptr);

    auto* x = new ScalarParameter("x", real, Parameter::READ_WRITE);
    // Works in place on whatever x is bound to. Through the proxy's '@number' that is the value
    // added below, so 21 becomes 42.
    auto* target = new Task("doubler", [x] { *static_cast<double*>(x->ptr()) *= 2; });
    target->addParameter(x);
    scene->addObject(target);

    // This comes last, so the proxy must go on rebinding its own parameters when it has its target.
    auto* number = new Value<double>("number", 21);
    scene->addObject(number);
    proxy->execute();
    EXPECT_EQ(number->get(), 42);
    EXPECT_EQ(scene->getResource("proxy.x"), x);
    EXPECT_EQ(scene->getResource("proxy", Task::ClassModel()), target);
    EXPECT_EQ(scene->getResource("proxy", ProxyTask::ClassModel()), proxy);

    auto* selfish = new ProxyTask("selfish", Path("outer"));
    const ref_ptr<Task> outer = new Task("outer");
    EXPECT_THAT(failureOf([&] { outer->addSubtask(selfish); }), HasSubstr("leads back to it"));
    EXPECT_THROW(ref_ptr<Task>(new ProxyTask(nullptr)), std::invalid_argument);
}

// Inside the group b waits for a, but through a proxy it runs by itself. The outsider gives 'b'
// alone, and the proxy at the end of the group runs b a second time, hence 'abcb'.
TEST_F(Proxies, RunASubtaskWithoutDisturbingItsGroup) {
    Task* b = traced("b");
    const auto tasks = group({traced("a"), b, traced("c"), new ProxyTask(b)});
    const ref_ptr<Task> outsider = new ProxyTask(b);
    for (const int numThreads : {ALONE, 1, 4}) {
        useThreads(numThreads);
        for (int run = 0; run < 6; ++run)
            EXPECT_EQ(traceOf(outsider), "b");
        EXPECT_EQ(traceOf(tasks), "abcb");
    }
}

TEST_F(Proxies, ByTheHundredDoNotPileUpOnAThreadThatWaits) {
    useThreads(2);
    for (Thread* thread : {Thread::getMainThread(), static_cast<Thread*>(nullptr)}) {
        const auto all = group({}, true);
        for (int i = 0; i < 200; ++i) {
            auto* slow = new Task("slow", [this] {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                note("x");
            });
            slow->setTargetThread(Thread::getThread(1));
            all->addSubtask(new ProxyTask(slow));
        }
        all->setTargetThread(thread);
        EXPECT_EQ(traceOf(all), std::string(200, 'x'));
    }
}

// A single 't' means that the target runs for the proxy although its group is switched off, and
// that neither x nor the library's own turn of the target gets through beside it.
TEST_F(Proxies, RunATaskOutOfAGroupThatIsSwitchedOff) {
    Task* target = traced("t");
    const auto library = group({traced("x"), target});
    library->setEnable(false);
    const auto all = group({library, new ProxyTask(target)}, true);
    for (const int numThreads : {ALONE, 1, 4}) {
        useThreads(numThreads);
        for (int run = 0; run < 100; ++run)
            ASSERT_EQ(traceOf(all), "t");
    }
}

// Thread 1 runs slow, the first part of shared, and holds it until inner wants shared as well.
// Thread 0 runs the proxy of middle, in it the proxy of inner, and waits there for inner on thread
// 2. Inner has to wait until the running shared is done, which needs s, pinned to the waiting
// thread 0. So thread 0 must run s while it waits, or none of the three gets any further. Then
// inner runs shared again, which gives the second 's'.
TEST_F(Proxies, ThatWaitForATargetLetItsPinnedJobsThrough) {
    useThreads(3);
    const auto pinned = [](Task* task, std::size_t index) {
        task->setTargetThread(Thread::getThread(index));
        return task;
    };
    const auto until = [](const std::atomic<bool>& flag) { spinUntil([&] { return flag.load(); }); };

    // Thread 0 is two executions deep, and waits for thread 2, when the shared task needs it.
    std::atomic<bool> hasStarted = false, isWanted = false;
    const auto shared = group({new Task("slow",
                                        [&] {
                                            // Inner does not ask for shared until it sees this, so
                                            // shared is sure to be running by then.
                                            hasStarted = true;
                                            until(isWanted);
                                        }),
                               pinned(traced("s"), 0)});
    const ref_ptr<Task> inner = pinned(new Task("inner",
                                                [&] {
                                                    until(hasStarted);
                                                    isWanted = true;
                                                    shared->execute();
                                                }),
                                       2);
    shared->getSubtask("slow")->setTargetThread(Thread::getThread(1));
    const auto middle = group({pinned(new ProxyTask(inner), 0)});
    EXPECT_EQ(traceOf(group({pinned(new ProxyTask(shared), 1), pinned(new ProxyTask(middle), 0)}, true)), "ss");
}

// numRuns is a plain int, so the count comes out right only if the 150 proxies run their shared
// target one after the other. Each reaches the counting task through a second proxy inside the
// shared group.
TEST_F(Proxies, TakeTurnsAtASharedTarget) {
    Task::setAccumulatePerformanceStatistics(true);
    int numRuns = 0;
    const auto shared = group({new ProxyTask(new Task("innermost", [&] { ++numRuns; }))});
    const auto all = group({}, true);
    for (int i = 0; i < 150; ++i)
        all->addSubtask(new ProxyTask(shared));
    for (const int numThreads : {1, 8, 8, 32}) {
        useThreads(numThreads);
        all->execute();
        EXPECT_EQ(std::exchange(numRuns, 0), 150);
    }
}

} // namespace
} // namespace vyr
