/*
 * Checks the placeholder that stands in for a task with a source path until its parameters are
 * bound: when it resolves, what it hands over and what happens when nothing fits. After a
 * successful load the task's own name finds the real task, while a placeholder still waiting is
 * found as "UnresolvedTask(path, name)". Binding its last open parameter, or changing a value it
 * is bound to, starts an attempt. The plug-in Test.Tasks.Scale serves as the usual target; its
 * default implementation doubles the input and "triple" multiplies it by three. The tests of calls
 * use UnresolvedTask::parse() directly, with no scene, and listen for the resolved task through a
 * callback.
 */
#include <vyr/clock/Clock.h>
#include <vyr/device/CpuDevice.h>
#include <vyr/task/CpuKernel.h>
#include <vyr/task/TaskManager.h>
#include <vyr/task/UnresolvedTask.h>
#include <vyrIO/input/Input.h>

#include "TaskPlugins.h"
#include "support/ChildProcess.h"
#include "support/LogCapture.h"

namespace vyr {
namespace {

using test::failureOf;
using testing::AllOf;
using testing::HasSubstr;

using Placeholders = test::TaskPluginTest;

TEST_F(Placeholders, ResolveEarlyFromAPluginWhenNothingIsLeftToBind) {
    // The input is a literal and no path has to be found, so the task can be made without waiting
    // for the rest of the scene.
    const auto scene = loadChildren(R"(
        <Task name='times' source='Test.Tasks.Scale'>
            <Parameter.Scalar instance='input' value='Real(1.5)'/>
        </Task>)");
    Task* times = taskAt(scene, "times");
    ASSERT_NE(times, nullptr);
    EXPECT_NE(dynamic_cast<CpuKernel*>(times), nullptr);
    ASSERT_NE(times->getModel(), nullptr) << "no implementation was named";
    EXPECT_EQ(times->getModel()->fullPath(), "@Test.Tasks.Scale:double");

    times->execute();
    // The default implementation doubles: 1.5 * 2 = 3.0.
    EXPECT_EQ(times->getScalarParameter("output")->getReal(), 3.0);
}

TEST_F(Placeholders, ResolveLateWhenTheirLastParameterIsBound) {
    // Both values are declared after the group, so the paths find nothing while the task is read,
    // and the placeholder has to wait inside the group with its links already made.
    const auto scene = loadChildren(R"(
        <Task name='group'>
            <Task name='first'/>
            <Task name='times' source='Test.Tasks.Scale:triple'>
                <Parameter.Scalar instance='input' bind='@factor'/>
                <Parameter.Scalar instance='output' bind='@product'/>
            </Task>
            <Task name='last'/>
        </Task>
        <Value name='factor' type='Real' value='2'/>
        <Value name='product' type='Real' value='0'/>)");
    Task* group = taskAt(scene, "group");
    Task* times = taskAt(scene, "group.times");
    ASSERT_NE(times, nullptr);
    EXPECT_EQ(dynamic_cast<UnresolvedTask*>(times), nullptr);
    EXPECT_EQ(times->getModel()->fullPath(), "@Test.Tasks.Scale:triple");

    // It has taken the placeholder's place in the serial group, and its links.
    ASSERT_EQ(group->getSubtasks().size(), 3u);
    EXPECT_EQ(group->getSubtasks()[1], times);
    EXPECT_THAT(times->getParents(), testing::ElementsAre(taskAt(scene, "group.first")));
    EXPECT_THAT(times->getChildren(), testing::ElementsAre(taskAt(scene, "group.last")));

    group->execute();
    // The "triple" implementation gives 2 * 3 = 6 and, once the factor is 5, 15.
    EXPECT_EQ(realAt(scene, "product"), 6.0);
    dynamic_cast<AbstractValue&>(*scene->getResource("factor")).setExpression("5");
    group->execute();
    EXPECT_EQ(realAt(scene, "product"), 15.0) << "it stays bound to what the placeholder was";
}

TEST_F(Placeholders, ResolveFromAPluginWithItsKernelFile) {
    // The file gives the output a binding of its own. The scene below binds the input alone, so
    // the product can be written only if this element is applied.
    describe("Test.Tasks.Scale", R"(
        <Kernel name='Scale' device='CPU' implementation='triple' costPerElement='4'>
            <Parameter.Scalar name='input' type='Real'/>
            <Parameter.Scalar name='output' type='Real' bind='@product'/>
        </Kernel>)",
             "vyrKernel");
    const auto scene = loadChildren(R"(
        <Value name='product' type='Real' value='0'/>
        <Value name='factor' type='Real' value='2'/>
        <Task name='times' source='Test.Tasks.Scale:triple'>
            <Parameter.Scalar instance='input' bind='@factor'/>
        </Task>)");
    auto* kernel = dynamic_cast<CpuKernel*>(taskAt(scene, "times"));
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(kernel->getCostPerElement(), 4u);
    kernel->execute();
    EXPECT_EQ(realAt(scene, "product"), 6.0) << "the kernel file has bound the output";

    // Reads back the file that describe() has written. TinyXML's document owns its elements, so it
    // has to stay in scope until load() is done with `element`.
    TiXmlDocument document = Object::openDocument(m_folder.path() + "/plugins/Test/Tasks/Scale.vyrKernel");
    TiXmlElement* element = document.FirstChildElement("Kernel");
    // Changes the element in memory alone; the file stays as it is. load() must take the attribute
    // from the element that it is given.
    element->SetAttribute("dispatch", "serial");
    const ref_ptr<CpuKernel> loaded = CpuKernel::load(element, nullptr);
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->hasParallelDispatch());
}

TEST_F(Placeholders, ResolveWithTheImplementationThatFitsTheTypes) {
    // No implementation is named. The Int values do not fit "double", which is otherwise the first
    // choice, so the types lead to "whole", and 21 becomes 42.
    const auto scene = loadChildren(R"(
        <Value name='count' type='Int' value='21'/>
        <Value name='product' type='Int' value='0'/>
        <Task name='times' source='Test.Tasks.Scale'>
            <Parameter.Scalar instance='input' bind='@count'/>
            <Parameter.Scalar instance='output' bind='@product'/>
        </Task>)");
    Task* times = taskAt(scene, "times");
    ASSERT_NE(times, nullptr);
    EXPECT_EQ(times->getModel()->fullPath(), "@Test.Tasks.Scale:whole");
    times->execute();
    EXPECT_EQ(dynamic_cast<AbstractValue&>(*scene->getResource("product")).get<std::int64_t>(), 42);
}

TEST_F(Placeholders, HandTheirTriggersOver) {
    // The literal leaves nothing to bind, while the path has to be found first, so triggers are
    // handed over on both ways of resolving.
    for (const char* input : {"value='Real(1)'", "bind='@one'"}) {
        SCOPED_TRACE(input);
        std::string xml = R"(
            <Value name='one' type='Real' value='1'/>
            <Clock name='clock' frequency='10'>
                <Event name='every' interval='0.1'/>
            </Clock>
            <Key name='q'/>)";
        for (const auto& [name, trigger] :
             {std::pair("byClock", "@clock"), {"byEvent", " @clock.every "}, {"byKey", "@q"}}) {
            // Makes one task for each kind of trigger: a clock, an event of that clock with spaces
            // around its path, and a key.
            xml += std::string("<Task name='") + name + "' source='Test.Tasks.Scale' trigger='" + trigger + "'>" +
                   "<Parameter.Scalar instance='input' " + input + "/></Task>";
        }
        const auto scene = loadChildren(xml);
        const auto output = [&](const char* name) {
            Task* task = taskAt(scene, name);
            EXPECT_EQ(dynamic_cast<UnresolvedTask*>(task), nullptr) << name;
            // A missing task gives -1, which no check below expects, so the test fails there and
            // does not dereference null.
            return task ? task->getScalarParameter("output")->getReal() : -1;
        };

        // A placeholder that had stayed attached would end the process here.
        dynamic_cast<Clock&>(*scene->getResource("clock")).tick(true);
        EXPECT_EQ(output("byClock"), 2.0);
        EXPECT_EQ(output("byEvent"), 2.0);
        // The tick has run the other two, giving 1 * 2 = 2, but no key has been pressed yet, so
        // this output is still 0.
        EXPECT_EQ(output("byKey"), 0.0);
        vyrIO::triggerKeyboardEvent('q', vyrIO::PRESS);
        EXPECT_EQ(output("byKey"), 2.0);
    }
}

TEST_F(Placeholders, HandTheirLinksByPathOver) {
    // Links the placeholder in three ways: by its own depends, by its own resolve, and by a
    // depends of "after", which names it from outside and is read before it exists.
    const auto scene = loadChildren(R"(
        <Task name='after' depends='@times'/>
        <Value name='one' type='Real' value='1'/>
        <Task name='before'/>
        <Task name='times' source='Test.Tasks.Scale' depends='@before' resolve='@next'>
            <Parameter.Scalar instance='input' bind='@one'/>
        </Task>
        <Task name='next'/>)");
    Task* times = taskAt(scene, "times");
    ASSERT_NE(times, nullptr);
    EXPECT_EQ(dynamic_cast<UnresolvedTask*>(times), nullptr);
    EXPECT_THAT(times->getParents(), testing::ElementsAre(taskAt(scene, "before")));
    EXPECT_THAT(times->getChildren(), testing::UnorderedElementsAre(taskAt(scene, "after"), taskAt(scene, "next")));
    // Exactly one parent is allowed. A link to the placeholder that had stayed behind would show
    // up here as a second.
    EXPECT_THAT(taskAt(scene, "after")->getParents(), testing::ElementsAre(times));
}

TEST_F(Placeholders, HandTheirSwitchOver) {
    // Covers a constant switch, a switch bound to a value, and none at all, which leaves the task
    // enabled.
    const auto scene = loadChildren(R"(
        <Value name='on' type='Bool' value='false'/>
        <Task name='off' source='Test.Tasks.Scale' enable='false'>
            <Parameter.Scalar instance='input' value='Real(1)'/>
        </Task>
        <Task name='bound' source='Test.Tasks.Scale' enable='@on'>
            <Parameter.Scalar instance='input' value='Real(1)'/>
        </Task>
        <Task name='plain' source='Test.Tasks.Scale'>
            <Parameter.Scalar instance='input' value='Real(1)'/>
        </Task>)");
    EXPECT_FALSE(taskAt(scene, "off")->isEnabled());
    EXPECT_FALSE(taskAt(scene, "bound")->isEnabled());
    EXPECT_TRUE(taskAt(scene, "plain")->isEnabled());
    // Flipped after the task has resolved, so the real task must have taken over the binding and
    // not just the state at that moment.
    dynamic_cast<AbstractValue&>(*scene->getResource("on")).setExpression("true");
    EXPECT_TRUE(taskAt(scene, "bound")->isEnabled());
}

TEST_F(Placeholders, ResolveFromATaskFile) {
    describe("Tasks.Pair", R"(
        <Task name='first'><Parameter.Scalar name='x' type='Real' value='1'/></Task>
        <Task name='second' implementation='fast'/>)",
             "vyrTask");
    // "plain" names no implementation and gets the first element, and "fast" gets the one with
    // that attribute. "passedOver" sets a parameter that the first element does not have.
    const auto scene = loadChildren(R"(
        <Task source='Tasks.Pair' name='plain'/>
        <Task source='Tasks.Pair:fast' name='fast'/>
        <Task source='Tasks.Pair' name='passedOver'><Parameter.Scalar instance='y' value='Real(2)'/></Task>)");
    for (const char* name : {"plain", "fast", "passedOver"}) {
        Task* task = taskAt(scene, name);
        ASSERT_NE(task, nullptr) << name;
        EXPECT_EQ(dynamic_cast<UnresolvedTask*>(task), nullptr) << name;
    }
    EXPECT_NE(taskAt(scene, "plain")->getParameter("x"), nullptr) << "the first element, as none is for ''";
    // The second element has no "x", so its absence shows which of the two was taken.
    EXPECT_EQ(taskAt(scene, "fast")->getParameter("x"), nullptr);
    EXPECT_EQ(taskAt(scene, "passedOver")->getParameter("y"), nullptr) << "a parameter it lacks is skipped";
}

TEST_F(Placeholders, ThatCannotHandTheirParametersOverWaitForTheNextBinding) {
    describe("Tasks.Typed", "<Task name='typed'><Parameter.Scalar name='x' type='Real'/></Task>", "vyrTask");
    const auto scene = loadChildren(R"(
        <Value name='flag' type='Bool' value='true'/>
        <Value name='real' type='Real' value='4'/>
        <Task name='t' source='Tasks.Typed'><Parameter.Scalar instance='x' bind='@later'/></Task>)");
    // "@later" is found nowhere, so the placeholder stays in the scene and is reached by its
    // composed name, not by "t".
    auto* placeholder = dynamic_cast<UnresolvedTask*>(scene->getObject("UnresolvedTask(Tasks.Typed, t)"));
    ASSERT_NE(placeholder, nullptr);
    // Refers to the placeholder's own table, so it can be used only as long as the placeholder
    // lives.
    Parameter& declared = *placeholder->getDeclaredParameters().find("x")->value;

    // A task from a task file is not matched, so the binding is refused only when the task takes it.
    EXPECT_THAT(failureOf([&] { declared.bind(scene->getResource("flag")); }),
                HasSubstr("Can not convert 'Bool:8bit' to 'Real:64bit'"));
    // The failed handover leaves no instance behind, and the placeholder keeps its place in the
    // scene, so another binding can start a new attempt.
    EXPECT_EQ(placeholder->getInstance(), nullptr);
    EXPECT_EQ(placeholder->getContext(), scene.get());

    // The second binding is a Real, which the parameter takes, and now the task appears under its
    // own name with the value 4.
    declared.bind(scene->getResource("real"));
    Task* t = taskAt(scene, "t");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(dynamic_cast<UnresolvedTask*>(t), nullptr);
    EXPECT_EQ(t->getScalarParameter("x")->getReal(), 4.0);
}

TEST_F(Placeholders, TryTheirFilesNamespaceFirst) {
    describe("Outer.Pick", "<Task name='near'><Value name='which' type='Real' value='1'/></Task>", "vyrTask");
    describe("Pick", "<Task name='far'><Value name='which' type='Real' value='2'/></Task>", "vyrTask");
    describe("Other", "<Task name='far'><Value name='which' type='Real' value='3'/></Task>", "vyrTask");
    // The scene belongs to the namespace "Outer", so 'Pick' finds Outer.Pick, with the value 1,
    // ahead of the Pick at the root, with 2. There is no Outer.Other, so 'Other' falls back to the
    // root and gives 3.
    describe("Outer.Scene", R"(
        <Component name='Scene'>
            <Task name='scoped' source='Pick'/>
            <Task name='plain' source='Other'/>
        </Component>)");
    const ref_ptr<Component> scene = Component::load("Outer.Scene");
    EXPECT_EQ(realAt(scene, "scoped.which"), 1.0);
    EXPECT_EQ(realAt(scene, "plain.which"), 3.0);
}

TEST_F(Placeholders, ThatNameTheirOwnTaskFileAreRefused) {
    // Loading this file makes a task that asks for the same file again, which would never end if
    // it were not refused.
    describe("Tasks.Itself", "<Task name='again' source='Tasks.Itself'/>", "vyrTask");
    EXPECT_THAT(failureOf([&] { loadChildren("<Task name='t' source='Tasks.Itself'/>"); }),
                HasSubstr("depends on itself"));
    // An unrelated load right afterwards succeeds, so the refusal does not get in the way of later
    // ones.
    EXPECT_NE(loadChildren("<Task name='fine' source='Test.Tasks.Scale'/>")->getObject("fine"), nullptr);
}

TEST_F(Placeholders, ThatFindNothingSaySoAndLeaveTheLibraryUsable) {
    // The path leads to this file, but its text cannot be loaded as a library, which makes it a
    // different failure from a path that finds nothing.
    m_folder.write("plugins/Test/Tasks/Broken.dll", "not a library");
    struct Case {
        const char* xml;
        // Each of these has to appear somewhere in the log; their order is not checked.
        std::vector<const char*> messages;
    };
    // Three stages at which a request can fail: no such plug-in, a plug-in whose named
    // implementation does not fit a Bool input, and a library that cannot be opened.
    const Case cases[] = {
        {"<Task name='t' source='Test.Tasks.Scael'/>", {"Unable to load task 'Test.Tasks.Scael' on device @"}},
        {"<Value name='flag' type='Bool' value='true'/>"
         "<Task name='t' source='Test.Tasks.Scale:double'><Parameter.Scalar instance='input' bind='@flag'/></Task>",
         {"Could not create implementation 'double' from plugin 'Test.Tasks.Scale' when given parameter list:",
          "  'input' (SCALAR) of type Bool, format ", "Unable to load task 'Test.Tasks.Scale:double' on device @"}},
        {"<Task name='t' source='Test.Tasks.Broken'/>",
         {"TaskManager::create(...): Could not load plugin '", "Broken.dll'.",
          "Unable to load task 'Test.Tasks.Broken' on device @"}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.xml);
        test::LogCapture log(Notify::NOTIFY_WARNING);
        // The thrown text is the same for the three cases; the particular cause is found in the
        // log, which is why it is captured as well.
        EXPECT_THAT(failureOf([&] { loadChildren(each.xml); }), HasSubstr("Unable to load task"));
        const std::string logged = log.take();
        for (const char* message : each.messages)
            EXPECT_THAT(logged, HasSubstr(message));

        // Loads a working task after each failure and not once at the end, so that the case that
        // did the damage would be known.
        const auto scene = loadChildren("<Task name='fine' source='Test.Tasks.Scale'/>");
        EXPECT_NE(dynamic_cast<CpuKernel*>(taskAt(scene, "fine")), nullptr);
    }
}

TEST_F(Placeholders, ThatFailWithoutThrowingStayAndEndTheProcessWhenRun) {
    // Without this the load would fail as in the test above, and there would be no placeholder in
    // the scene to run.
    const test::ErrorsDoNotThrow errorsDoNotThrow;
    const auto scene = loadChildren(R"(
        <Value name='a' type='Real' value='1'/>
        <Task name='t' source='Nowhere.ToBeFound'><Parameter.Scalar instance='x' bind='@a'/></Task>)");
    auto* placeholder = dynamic_cast<UnresolvedTask*>(scene->getObject("UnresolvedTask(Nowhere.ToBeFound, t)"));
    ASSERT_NE(placeholder, nullptr);

    // Each new attempt fails again, and the placeholder is still retained only once.
    for (int i = 0; i < 3; ++i)
        dynamic_cast<AbstractValue&>(*scene->getResource("a")).setExpression("2");
    // A new request lets go of the placeholders that were retained. This one is still owned by the
    // scene, so it must survive and can be read on the next line.
    const ref_ptr<Task> other = Task::load("Test.Tasks.Scale", CpuDevice::instance(), "");
    EXPECT_EQ(placeholder->getInstance(), nullptr);

    // The report goes to the standard output stream, which the death test does not see.
    const auto run = [placeholder] {
        std::cout.rdbuf(std::cerr.rdbuf());
        Task::setSingleThreadMode(true);
        placeholder->execute();
    };
    // The death test runs the lambda in a child process, so the redirected stream and the thread
    // mode do not carry over to other tests. The report has to name the path asked for and the
    // state of the parameter before the process ends.
    EXPECT_DEATH(run(),
                 AllOf(HasSubstr("No implementation has been found for requested task "
                                 "'@scene.UnresolvedTask(Nowhere.ToBeFound, t)'"),
                       HasSubstr("parameter instance 'x' is valid, autoBinds to a, bound to @scene.a"),
                       HasSubstr("vyrAbort: Task '@scene.UnresolvedTask(Nowhere.ToBeFound, t)' is not configured")));
}

TEST_F(Placeholders, ForRenderingAreDummies) {
    test::LogCapture log;
    // The first element has no source and the second has one. The dummy is named after the task's
    // name in one case and after the source path in the other, so 'draw' is not the name to look
    // for.
    const auto scene = loadChildren(R"(
        <Task name='RenderScene'/>
        <Task name='draw' source='Shapes.RenderSpheres'/>)");
    auto* plain = dynamic_cast<Task*>(scene->getObject("Dummy task: RenderScene"));
    auto* sourced = dynamic_cast<Task*>(scene->getObject("Dummy task: Shapes.RenderSpheres"));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(sourced, nullptr);
    EXPECT_THAT(log.take(), HasSubstr("Creating dummy task for path Shapes.RenderSpheres"));
    // Running a dummy writes a log entry and returns, unlike an unresolved task, which ends the
    // process.
    sourced->execute();
    EXPECT_THAT(log.take(), HasSubstr("Starting dummy task @scene.Dummy task: Shapes.RenderSpheres"));
}

TEST_F(Placeholders, OfCallsDeclareOneParameterForEachArgument) {
    const test::ErrorsDoNotThrow errorsDoNotThrow;
    // Lists the parameters that a call declares, as "name=path". The callback does nothing, since
    // "Nowhere.F" is never found and nothing can resolve.
    const auto declaredBy = [](const char* text) {
        const ref_ptr<Task> task = UnresolvedTask::parse(text, [](UnresolvedTask*) {});
        auto* placeholder = dynamic_cast<UnresolvedTask*>(task.get());
        std::vector<std::string> names;
        if (!placeholder)
            return names;
        for (const auto& [name, parameter] : placeholder->getDeclaredParameters())
            names.push_back(name + "=" + parameter->getBindPath().str());
        // Sorted so that the checks do not depend on the order in which the table is walked.
        std::sort(names.begin(), names.end());
        return names;
    };
    using testing::ElementsAre;
    using testing::IsEmpty;
    // A single argument is called "arg"; several are numbered from 1. Spaces around the call and
    // its arguments are dropped.
    EXPECT_THAT(declaredBy("Nowhere.F(@a)"), ElementsAre("arg=a"));
    EXPECT_THAT(declaredBy(" Nowhere.F( @a , @b ) "), ElementsAre("arg1=a", "arg2=b"));
    // The commas inside Vec3(1, 2, 3) do not split it, so there are three arguments and not five.
    // The literal has no path, which leaves "arg2=" empty.
    EXPECT_THAT(declaredBy("Nowhere.F(@a, Vec3(1, 2, 3), @d)"), ElementsAre("arg1=a", "arg2=", "arg3=d"));
    EXPECT_THAT(declaredBy("Nowhere.F()"), IsEmpty());
}

TEST_F(Placeholders, OfCallsResolveWhenBoundAndAreReleasedAtTheNextRequest) {
    describe("Tasks.Identity", "<Task name='identity'><Parameter.Scalar name='arg' type='Real'/></Task>", "vyrTask");
    // Does not keep the placeholder alive, so it can be used below both to see who called and to
    // see when that object is deleted.
    observer_ptr<UnresolvedTask> heard;
    ref_ptr<Task> task =
        UnresolvedTask::parse("Tasks.Identity(@one)", [&](UnresolvedTask* placeholder) { heard = placeholder; });
    auto* placeholder = dynamic_cast<UnresolvedTask*>(task.get());
    ASSERT_NE(placeholder, nullptr) << "@one is nowhere yet";
    EXPECT_EQ(placeholder->getInstance(), nullptr);

    const ref_ptr<Value<double>> one = new Value<double>("one", 1);
    // There is no scene to find "@one" in, so the argument is bound by hand. It is the last open
    // one, and the task is resolved and the callback called before bind() returns.
    placeholder->getDeclaredParameters().find("arg")->value->bind(one.get());
    EXPECT_EQ(heard, placeholder);
    // The instance has a reference of its own here, apart from the placeholder that made it.
    const ref_ptr<Task> instance = placeholder->getInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getParameter("arg")->getBinding(), one);

    // Gives up the test's own reference, so from here on the library's retention is what keeps the
    // placeholder alive.
    task = nullptr;
    ASSERT_NE(heard, nullptr) << "it is retained";
    // The request has nothing to do with the placeholder; any later load of a task gives the
    // occasion to release it.
    const ref_ptr<Task> other = Task::load("Test.Tasks.Scale", CpuDevice::instance(), "");
    EXPECT_EQ(heard, nullptr);
}

TEST_F(Placeholders, LeaveACleanProcessWithPluginsLoaded) {
    describe("Exit.Scene", R"(
        <Component name='Scene'>
            <Clock name='clock'/>
            <Value name='a' type='Real' value='2'/>
            <Task name='t' source='Test.Tasks.Scale' trigger='@clock'>
                <Parameter.Scalar instance='input' bind='@a'/>
            </Task>
        </Component>)");
    test::inFreshProcess(
        [] {
            // The scene belongs to the root, so it outlives this function, and its plug-in task,
            // clock and binding are still there when the process comes to its end.
            root()->addObject(Component::load("Exit.Scene"));
            const ref_ptr<Task> made = TaskManager::instance()->loadPlugin(
                VyrString(VYR_TEST_PLUGINS) + "/Test/Tasks/Factory.dll", CpuDevice::instance(), 7);
            EXPECT_NE(made, nullptr);
            // Runs the plug-in's task once through its trigger, so the process ends after the
            // library's code has been used and not merely loaded.
            dynamic_cast<Clock&>(*root()->getResource("Scene.clock")).tick(true);
        },
        testing::IsEmpty());
}

} // namespace
} // namespace vyr
