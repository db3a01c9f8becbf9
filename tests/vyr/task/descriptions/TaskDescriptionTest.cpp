/*
 * Checks what the attributes and child elements of a task description turn into: enabled state,
 * dispatch, proxies, triggers, links to other tasks, parameters and subtasks. Most tests load a
 * scene, fetch tasks by path, and then read them or drive them by ticking a clock, pressing a key
 * or executing a group. Runs are observed through callbacks on the start and completion events;
 * these are registered by address, so each is a local that outlives the runs it counts. Links show
 * up as parents, which come before a task, and children, which come after it. The last two tests
 * go through descriptions that must be refused and match a task built in code against tables of
 * declared parameters.
 */
#include <vyr/clock/Clock.h>
#include <vyr/device/CpuDevice.h>
#include <vyr/task/KernelGroup.h>
#include <vyr/task/LoopTask.h>
#include <vyr/task/ProxyTask.h>
#include <vyrIO/input/Input.h>

#include "TaskPlugins.h"

namespace vyr {
namespace {

using test::failureOf;
using testing::ElementsAre;
using testing::HasSubstr;

using TaskDescriptions = test::TaskPluginTest;

// Makes the table that matchParameters() takes, with one parameter for each pair, already bound so
// that its type is known. The callers hold the values in ref_ptrs while the table is in use.
Task::DeclaredParameters declared(std::initializer_list<std::pair<const char*, AbstractValue*>> bindings) {
    Task::DeclaredParameters table;
    for (const auto& [name, value] : bindings) {
        ref_ptr<UnresolvedParameter> parameter = new UnresolvedParameter(name);
        parameter->bind(value);
        table.insert(name, parameter);
    }
    return table;
}

TEST_F(TaskDescriptions, ReadTheirAttributes) {
    const auto scene = loadChildren(R"(
        <Value name='on' type='Bool' value='false'/>
        <Task name='off' enable='false'/>
        <Task name='bound' enable='@on'/>
        <Task name='parallel' dispatch='parallel'/>
        <Task name='serial' dispatch='serial'/>
        <Task name='standIn' proxy='@serial'/>)");
    EXPECT_FALSE(taskAt(scene, "off")->isEnabled());
    EXPECT_FALSE(taskAt(scene, "bound")->isEnabled());
    // "bound" follows the value and does not just read it at load time, so switching "on" enables
    // the task without a reload.
    dynamic_cast<AbstractValue&>(*scene->getResource("on")).setExpression("true");
    EXPECT_TRUE(taskAt(scene, "bound")->isEnabled());
    EXPECT_TRUE(taskAt(scene, "parallel")->hasParallelDispatch());
    EXPECT_FALSE(taskAt(scene, "serial")->hasParallelDispatch());
    // The proxy attribute turns a plain <Task> element into a ProxyTask, whose target is the very
    // task that the path finds.
    auto* proxy = dynamic_cast<ProxyTask*>(scene->getObject("standIn"));
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->getTarget(), taskAt(scene, "serial"));
}

TEST_F(TaskDescriptions, AreStartedByWhatTheirTriggersFind) {
    // Paths are separated by ';' and may have spaces around them. "neither" names a value, which
    // cannot start a task, and a path that finds nothing yet; neither of them makes the load fail.
    const auto scene = loadChildren(R"(
        <Clock name='fast' frequency='10'/>
        <Clock name='slow' frequency='5'/>
        <Value name='plain' type='Real' value='0'/>
        <Task name='both' trigger=' @fast ;@slow '/>
        <Task name='neither' trigger='@plain;@missing'/>)");
    int numBoth = 0;
    int numNeither = 0;
    const Callback1<Task*> countBoth = [&](Task*) { ++numBoth; };
    const Callback1<Task*> countNeither = [&](Task*) { ++numNeither; };
    taskAt(scene, "both")->getStartEvent().addCallback(&countBoth);
    taskAt(scene, "neither")->getStartEvent().addCallback(&countNeither);

    dynamic_cast<Clock&>(*scene->getResource("fast")).tick(true);
    dynamic_cast<Clock&>(*scene->getResource("slow")).tick(true);
    // One tick of each clock starts "both" once, which makes 2.
    EXPECT_EQ(numBoth, 2);
    EXPECT_EQ(numNeither, 0);

    // A path that finds something later is tried again, and one that still finds the same is not attached twice.
    scene->addObject(new Clock("missing", 1));
    // Adding the clock to the scene was enough for the path to be tried again; no rebind() is
    // needed.
    dynamic_cast<Clock&>(*scene->getResource("missing")).tick(true);
    EXPECT_EQ(numNeither, 1);
    // "fast" finds the clock that "@fast" has already attached. The next tick must raise the count
    // from 2 to 3; a second attachment would make it 4.
    taskAt(scene, "both")->addTriggerPath("fast");
    dynamic_cast<Clock&>(*scene->getResource("fast")).tick(true);
    EXPECT_EQ(numBoth, 3);
}

TEST_F(TaskDescriptions, LeaveTheirTriggersWhenTheyGo) {
    const auto scene = loadChildren(R"(
        <Clock name='clock' frequency='10'><Event name='every' interval='0.1'/></Clock>
        <Key name='k'/>
        <Task name='byClock' trigger='@clock'/>
        <Task name='byEvent' trigger='@clock.every'/>
        <Task name='byKey' trigger='@k'/>
        <Task name='kept' trigger='@clock;@clock.every;@k'/>)");
    int numRuns = 0;
    const Callback1<Task*> count = [&](Task*) { ++numRuns; };
    // "kept" has the same three triggers as the tasks that are removed, so its count proves that
    // the clock, the event and the key did fire after the removal.
    taskAt(scene, "kept")->getStartEvent().addCallback(&count);
    for (const char* name : {"byClock", "byEvent", "byKey"})
        scene->removeObject(name);

    // What they were attached to would reach them after they have died.
    dynamic_cast<Clock&>(*scene->getResource("clock")).tick(true);
    vyrIO::triggerKeyboardEvent('k', vyrIO::PRESS);
    // One run comes from the clock, one from its event, whose interval of 0.1 is one period at
    // frequency 10, and one from the key.
    EXPECT_EQ(numRuns, 3);
}

TEST_F(TaskDescriptions, StartedByAnEventLeaveTheirGroupAlone) {
    const auto scene = loadChildren(R"(
        <Clock name='clock' frequency='10'><Event name='every' interval='0.1'/></Clock>
        <Task name='group'>
            <Task name='started' trigger='@clock.every'/>
            <Task name='other'/>
        </Task>)");
    std::vector<std::string> order;
    const Callback1<Task*> recordStart = [&](Task* task) { order.push_back("start " + task->getName()); };
    const Callback1<Task*> recordEnd = [&](Task* task) { order.push_back("end " + task->getName()); };
    for (const char* name : {"group", "group.started", "group.other"}) {
        taskAt(scene, name)->getStartEvent().addCallback(&recordStart);
        taskAt(scene, name)->getCompletionEvent().addCallback(&recordEnd);
    }

    dynamic_cast<Clock&>(*scene->getResource("clock")).tick(true);
    // The event runs the subtask by itself: the group is not started, and "other", which follows
    // in the serial group, does not run either.
    EXPECT_THAT(order, ElementsAre("start started", "end started"));
    // The group is run after the triggered start, and twice, to show that a subtask started from
    // outside leaves no state behind that would skip it, repeat it or change the order.
    for (int run = 0; run < 2; ++run) {
        order.clear();
        taskAt(scene, "group")->execute();
        EXPECT_THAT(
            order, ElementsAre("start group", "start started", "end started", "start other", "end other", "end group"));
    }
}

TEST_F(TaskDescriptions, LinkWhatTheirPathsFind) {
    const auto scene = loadChildren(R"(
        <Task name='after' depends='@before'/>
        <Task name='before' resolve='@last'/>
        <Task name='last'/>)");
    Task* after = taskAt(scene, "after");
    Task* before = taskAt(scene, "before");
    Task* last = taskAt(scene, "last");
    // The two attributes point in opposite directions: "after" depends on "before", and "before"
    // resolves "last", so both end up as its children. "after" is declared ahead of the task that
    // it names, so its path cannot be found at once.
    EXPECT_THAT(before->getChildren(), testing::UnorderedElementsAre(after, last));

    // A task that takes another's place takes its paths along, and they keep what they found.
    const ref_ptr<Task> replacement = new Task("before");
    // The replacement carries the same name, so the path "@before" held by "after" still finds a
    // task when rebind() looks it up again.
    before->replace(replacement);
    EXPECT_THAT(replacement->getChildren(), testing::UnorderedElementsAre(after, last));
    scene->rebind();
    EXPECT_THAT(replacement->getChildren(), testing::UnorderedElementsAre(after, last));
    // A single parent shows that the replaced task has given up its link and that rebind() has not
    // added a second one.
    EXPECT_THAT(last->getParents(), ElementsAre(replacement.get()));
}

TEST_F(TaskDescriptions, ReadTheirParametersValuesAndSubtasks) {
    const auto scene = loadChildren(R"(
        <Value name='count' type='UInt' value='3'/>
        <Task name='group' dispatch='parallel'>
            <Parameter.Scalar name='gain' type='Real' value='2'/>
            <Parameter.Scalar name='ignored' type='vyr::Something'/>
            <Value name='offset' type='Real' value='1'/>
            <Task name='a'/>
            <Loop name='loop' numIterations='@count'><Parameter.Scalar instance='numIterations' bind='@count'/></Loop>
            <KernelGroup name='kernels'/>
            <Task name='c'/>
            <dependency parent='a' child='c'/>
        </Task>)");
    Task* group = taskAt(scene, "group");
    // Two parameters are described, but the one with the type 'vyr::Something' is left out without
    // failing the load.
    ASSERT_EQ(group->getParameters().size(), 1u);
    EXPECT_EQ(group->getScalarParameter("gain")->getReal(), 2.0);
    EXPECT_EQ(realAt(scene, "group.offset"), 1.0);
    // The four are "a", "loop", "kernels" and "c". The parameters, the value "offset" and the
    // dependency element do not count as subtasks.
    ASSERT_EQ(group->getSubtasks().size(), 4u);
    EXPECT_NE(dynamic_cast<KernelGroup*>(taskAt(scene, "group.kernels")), nullptr);
    // A parallel group does not link its subtasks in order, so this parent can come only from the
    // dependency element.
    EXPECT_THAT(taskAt(scene, "group.c")->getParents(), ElementsAre(taskAt(scene, "group.a")));
    EXPECT_TRUE(taskAt(scene, "group.loop")->getParents().empty()) << "a parallel group does not chain";

    auto* loop = dynamic_cast<LoopTask*>(taskAt(scene, "group.loop"));
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->getNumIterations(), 3u);
    // The loop reads its count through the binding, so a change after loading takes it from 3 to 5
    // iterations.
    dynamic_cast<AbstractValue&>(*scene->getResource("count")).setExpression("5");
    EXPECT_EQ(loop->getNumIterations(), 5u);
}

TEST_F(TaskDescriptions, ThatAreWrongAreRefused) {
    // Pairs a description with a part of the message it must fail with. Cycles appear twice, once
    // made by depends paths and once by dependency elements. In the latter a->b and b->c are
    // accepted, and c->a is the one refused, so the message names "a" and "c".
    for (const auto& [xml, message] : {
             std::pair("<Task/>", "Must specify a name for the task"),
             {"<Task name='t' source='a.b' implementation='c'/>", "Old syntax, use path:implementation instead!"},
             {"<Task name='t' wait='@x'/>", "Old syntax, use depends instead"},
             {"<Task name='t'><Argument/></Task>", "Argument is old syntax..."},
             {"<Task name='t'><Parameter.Scalar instance='gain' value='1'/></Task>", "No parameter with name 'gain'"},
             {"<Task name='t'><Task instance='sub'/></Task>", "No subtask with name 'sub'"},
             {"<Task name='t'><Task name='a'/><dependency child='a'/></Task>",
              "Could not find dependency parent node ''"},
             {"<Task name='t'><Task name='a'/><dependency parent='b' child='c'/></Task>",
              "Could not find dependency parent node 'b'"},
             {"<Task name='t'><Task name='a'/><dependency parent='a' child='c'/></Task>",
              "Could not find dependency child node 'c'"},
             {"<Task name='t' source='a.b' device='GPU'/>", "Unknown device type GPU"},
             {"<Task name='t'><Task name='a' depends='@c'/><Task name='b' depends='@a'/><Task name='c' depends='@b'/>"
              "</Task>",
              "would close a cycle"},
             {"<Task name='t'><Task name='a'/><Task name='b'/><Task name='c'/><dependency parent='a' child='b'/>"
              "<dependency parent='b' child='c'/><dependency parent='c' child='a'/></Task>",
              "Making a depend on c would close a cycle"},
             {"<KernelGroup/>", "Must specify a name for the kernel group"},
             {"<Kernel name='k'/>", "Kernel must specify a device type attribute"},
         })
        EXPECT_THAT(failureOf([&] { loadChildren(xml); }), HasSubstr(message)) << xml;
}

TEST_F(TaskDescriptions, MatchDeclaredParameters) {
    const ref_ptr<Task> task = new Task("t");
    task->addParameter(new ScalarParameter("gain", vyrData::getFormat<double>(), Parameter::READ, "1"));
    const ref_ptr<Value<double>> real = new Value<double>("real", 1);
    const ref_ptr<Value<bool>> flag = new Value<bool>("flag", true);
    // An empty table declares nothing and fits, so a task can be asked for without any parameters.
    EXPECT_TRUE(task->matchParameters({}));
    EXPECT_TRUE(task->matchParameters(declared({{"gain", real}})));
    // The name fits, but a Bool does not fit a parameter that holds a double.
    EXPECT_FALSE(task->matchParameters(declared({{"gain", flag}})));
    // A declared name that the task does not have is enough for a refusal, even when the others
    // fit.
    EXPECT_FALSE(task->matchParameters(declared({{"gain", real}, {"other", real}})));

    // A required parameter that nothing will bind does not fit, unless it is not declared at all.
    const auto* reals = vyrData::getFormat<double>();
    // The null buffer leaves the parameter without a binding, and the cast picks the constructor
    // that takes a buffer.
    task->addParameter(new ArrayParameter("open", reals, Parameter::READ, static_cast<vyrData::Buffer*>(nullptr)));
    EXPECT_FALSE(task->matchParameters(declared({{"gain", real}})));
    EXPECT_TRUE(task->matchParameters({}));
    // With the same table as two checks before, the unbound parameter no longer stands in the way
    // once it is optional.
    task->getParameter("open")->setRequired(false);
    EXPECT_TRUE(task->matchParameters(declared({{"gain", real}})));
}

} // namespace
} // namespace vyr
