/*
 * Checks how scalar, pointer and unresolved parameters follow what they are bound to. Most tests
 * build a small chain of values and parameters, change one end of it and look at the other. The
 * fixture turns bind, unbind and update events into a short string, so that a single comparison
 * covers both their number and their order. Bindings are also made from XML paths, and tasks are
 * run to see what is written back and what makes them stop.
 */
#include <vyr/parameter/UnresolvedParameter.h>
#include <vyr/task/Task.h>

#include "support/Descriptions.h"
#include "support/LogCapture.h"

namespace vyr {
namespace {

using test::failureOf;
using testing::HasSubstr;

// The callbacks are registered by address. As members of the fixture they outlive the parameters
// that a test holds in local variables, which matters because a dying parameter still raises its
// unbind event.
struct Parameters : test::DescriptionTest {
    /// Notes each event, with the name of what the parameter is bound to at that moment.
    void listenTo(Parameter* parameter) {
        parameter->getBindEvent().addCallback(&onBind);
        parameter->getUnbindEvent().addCallback(&onUnbind);
        parameter->getUpdateEvent().addCallback(&onUpdate);
    }

    // Empties the record as it is read, so each check sees only what has happened since the one
    // before.
    std::string takeEvents() { return std::exchange(events, {}); }

    std::string events;
    // Both this callback and the next dereference the binding, so the bind event must come after
    // the new binding is set and the unbind event before the old one is dropped.
    const Callback1<Parameter*> onBind = [this](Parameter* p) { events += '+' + p->getBinding()->getName().str(); };
    const Callback1<Parameter*> onUnbind = [this](Parameter* p) { events += '-' + p->getBinding()->getName().str(); };
    const Callback1<Parameter*> onUpdate = [this](Parameter*) { events += '!'; };
    const vyrData::AbstractFormat* real = vyrData::getFormat<double>();
};

TEST_F(Parameters, AreLoadedBoundAndPrinted) {
    // Some paths name objects that come later in the same text, such as the box at the end, so
    // they can only be resolved once those exist. Nothing here is called late, and the parameter
    // bound to it keeps its own value, 7.
    const auto scene = loadChildren(R"xml(
        <Parameter.Scalar name="own" type="Real" value="5" mode="READ_WRITE"/>
        <Parameter.Scalar name="@box.Size" required="false"/>
        <Parameter.Scalar name="chained" bind="own"/>
        <Parameter.Scalar name="early" type="Int" bind="@late" value="7"/>
        <Parameter.Pointer name="target" bind="@box"/>
        <Value name="follower" bind="@chained"/>
        <Component name="box"><Value name="Size" value="Int(3)"/></Component>)xml");
    const auto scalar = [&](const char* name) { return dynamic_cast<ScalarParameter*>(scene->getObject(name)); };

    EXPECT_EQ(scalar("own")->getAccessMode(), Parameter::READ_WRITE);
    EXPECT_EQ(scalar("chained")->ptr(), scalar("own")->ptr());
    // The value 5 passes through two bindings, from own to chained and from there to follower.
    EXPECT_EQ(dynamic_cast<AbstractValue&>(*scene->getObject("follower")).get<double>(), 5);
    // A path given as the name serves as the binding too. The parameter is then found under the
    // path without its @ and with the dot turned into an underscore.
    EXPECT_EQ(scalar("box_Size")->getReal(), 3);
    EXPECT_FALSE(scalar("box_Size")->isRequired());
    EXPECT_EQ(scalar("early")->getReal(), 7);
    EXPECT_EQ(scene->getResource("own.value"), scalar("own")->getValue());
    // What follows the word binding in such a path is ignored, and the result is the object bound
    // to.
    EXPECT_EQ(scene->getResource("chained.binding.anything"), scalar("own"));
    EXPECT_EQ(scene->getResource("target.Size"), scene->getResource("box.Size"));

    std::ostringstream tree;
    scene->printSubtree(tree);
    EXPECT_THAT(tree.str(),
                HasSubstr("  chained (Parameter.Scalar): type=Real:64bit, binding=@scene.own, bindPath=own\n"));
}

TEST_F(Parameters, ThatAreBadlyDescribedAreRefused) {
    const test::StreamCapture errors(std::cerr);
    // Modes are matched by case, so read_write is refused where READ_WRITE is accepted, and
    // required takes the words true and false but not 1. In the last case each binding is fine
    // alone, and only the two together close a cycle.
    const std::pair<const char*, const char*> cases[] = {
        {"<Parameter.Scalar/>", "Parameter does not have a name"},
        {"<Parameter.Pointer/>", "Parameter does not have a name"},
        {"<Parameter.Scalar name='p' mode='read_write'/>", "Unknown mode 'read_write'"},
        {"<Parameter.Pointer name='p' required='1'/>", "Invalid required attribute value, must be true or false"},
        {"<Parameter.Pointer name='a' bind='b'/><Parameter.Pointer name='b' bind='a'/>", "would close a cycle"},
    };
    for (const auto& c : cases)
        EXPECT_THAT(failureOf([&] { loadChildren(c.first); }), HasSubstr(c.second));

    TiXmlElement element("Parameter.Vector");
    const auto load = [&] { ref_ptr(UnresolvedParameter::load(&element, nullptr)); };
    // The element has two mistakes, a missing instance and an unknown tag. The instance is checked
    // first, so the tag is only complained of once the attribute is set.
    EXPECT_THAT(failureOf(load), HasSubstr("UnresolvedParameter must be an instance"));
    element.SetAttribute("instance", "p");
    EXPECT_THAT(failureOf(load), HasSubstr("Unknown parameter tag: Parameter.Vector"));
}

TEST_F(Parameters, TellOfEachChangeOfTheirBinding) {
    const ref_ptr<Value<double>> a = new Value<double>("a", 1), b = new Value<double>("b", 2);
    const ref_ptr<AbstractValue> word = new Value<VyrString>("word");
    ref_ptr<ScalarParameter> parameter = new ScalarParameter("p", real, Parameter::READ, a);
    listenTo(parameter);

    // The parameter was already bound to this value when it was built, so nothing happens and no
    // event is raised.
    parameter->bind(a);
    parameter->bind(b);
    a->set(3);
    b->set(4);
    // The move from a to b gives -a, ! and +b in that order, and the last ! comes from setting b
    // to 4. Setting a to 3 leaves no mark, as the parameter no longer listens to it.
    EXPECT_EQ(takeEvents(), "-a!+b!");
    // A string can not become a real, and the refusal must come before the old binding is touched.
    // The next record starts with -b, so this attempt raises no event.
    EXPECT_THAT(failureOf([&] { parameter->bind(word); }), HasSubstr("Can not convert 'String'"));
    EXPECT_EQ(parameter->getBinding(), b);

    // What is no value drops the binding, but the task goes on reading the value that it had, until it has its own.
    parameter->bind(ref_ptr(new Object("no value")));
    EXPECT_EQ(parameter->getBinding(), nullptr);
    b->set(5);
    EXPECT_EQ(parameter->getReal(), 5);
    // Writing gives the parameter a value of its own instead of changing b, and from here on
    // changes of b no longer reach it.
    parameter->setReal(1.5);
    EXPECT_EQ(b->get(), 5);
    b->set(6);
    EXPECT_EQ(parameter->getReal(), 1.5);
    EXPECT_EQ(takeEvents(), "-b!!");

    parameter->bind(b);
    parameter->setReal(2.5);
    EXPECT_EQ(parameter->getReal(), 2.5);
    EXPECT_EQ(b->get(), 6);
    // This keeps the parameter's own value alive past the parameter, so that the last line can see
    // that it has let go of its former owner.
    a->bind(parameter->getValue());
    parameter = nullptr;
    // Binding to b gives -value!+b, since the parameter's own value is named value and counts as
    // what it was bound to. Setting 2.5 leaves b again with -b!, and the destruction adds the
    // final -value.
    EXPECT_EQ(takeEvents(), "-value!+b-b!-value");
    EXPECT_EQ(a->getBinding()->getContext(), nullptr);
}

// A destructor must not let an exception out, or the process ends.
TEST_F(Parameters, ReportWhatTheirUnbindListenerThrowsWhenTheyGo) {
    const ref_ptr<Value<double>> a = new Value<double>("a", 1);
    const Callback1<Parameter*> fails = [](Parameter*) { throw std::runtime_error("The listener failed"); };
    ref_ptr<ScalarParameter> parameter = new ScalarParameter("p", real, Parameter::READ, a);
    parameter->bind(a);
    // The listener is declared before the parameter and so outlives it, and is first called when
    // the last reference goes below.
    parameter->getUnbindEvent().addCallback(&fails);
    test::LogCapture log(Notify::NOTIFY_ERROR);
    parameter = nullptr;
    EXPECT_THAT(log.take(), HasSubstr("The listener failed"));
}

// The parameter is bound to a double that is itself bound to a float. With READ the 8 that the
// task writes is discarded and the float stays at 1; with WRITE it must travel past the value
// between them to the float, without cutting the binding on the way.
TEST_F(Parameters, WriteBackToTheRootOfTheirBindingIfTheyMay) {
    for (const auto& [mode, expected] : {std::pair(Parameter::READ, 1.0f), {Parameter::WRITE, 8.0f}}) {
        const ref_ptr<Value<float>> source = new Value<float>("source", 1);
        const ref_ptr<Value<double>> between = new Value<double>("between");
        between->bind(source);
        auto* parameter = new ScalarParameter("p", real, mode, between);
        const ref_ptr<Task> task = new Task("task", [&] { *static_cast<double*>(parameter->ptr()) = 8; });
        task->addParameter(parameter);
        // A parameter with neither type nor binding must not keep the task from running.
        task->addParameter(new ScalarParameter("untyped", nullptr, mode));
        task->execute();
        EXPECT_EQ(source->get(), expected);
        EXPECT_EQ(between->getBinding(), source);
    }
}

TEST_F(Parameters, PointWithoutKeepingTheirOwnersAlive) {
    ref_ptr<Component> scene = new Component("scene");
    auto* task = new Task("task");
    const ref_ptr<PointerParameter> toTask = new PointerParameter("toTask", task);
    const ref_ptr<PointerParameter> toScene = new PointerParameter("toScene", scene.get());
    const ref_ptr<PointerParameter> chained = new PointerParameter("chained", toScene.get());
    task->addParameter(toTask);
    task->addParameter(toScene);
    scene->addObject(task);
    EXPECT_EQ(toTask->get(), task);
    EXPECT_EQ(chained->get(), scene);
    // The sum of 2 is one reference to the scene from this test and one to the task from the
    // scene. The pointer parameters add none, or the task, which owns a parameter that points to
    // itself, could not be freed.
    EXPECT_EQ(scene->getReferenceCount() + task->getReferenceCount(), 2);

    // Releasing the scene also frees the task, while the parameters live on through the references
    // held here. They must notice that their targets are gone, the chained one through its
    // neighbour.
    scene = nullptr;
    EXPECT_EQ(toTask->getBinding(), nullptr);
    EXPECT_EQ(chained->get(), nullptr);

    auto* number = new Value<double>("number");
    toScene->bind(number);
    EXPECT_EQ(chained->get(), number);
}

TEST_F(Parameters, ThatAreUnresolvedLearnFromTheirBinding) {
    // Gives the kind, the type or a dash, and whether the parameter is valid, as in "SCALAR Bool
    // valid".
    const auto stateOf = [](const UnresolvedParameter* p) {
        return p->getMetaTypeName() + ' ' + (p->getType() ? p->getType()->getName().c_str() : "-") +
               (p->isValid() ? " valid" : "");
    };
    const auto after = [&](Parameter::MetaType kind, const ref_ptr<Object>& object) {
        const ref_ptr<UnresolvedParameter> parameter = new UnresolvedParameter("p", kind);
        parameter->bind(object);
        return stateOf(parameter);
    };
    EXPECT_EQ(after(Parameter::UNRESOLVED, nullptr), "UNRESOLVED -");
    EXPECT_EQ(after(Parameter::UNRESOLVED, new Value<bool>("flag")), "SCALAR Bool valid");
    EXPECT_EQ(after(Parameter::UNRESOLVED, new ScalarParameter("other", real)), "SCALAR Real valid");
    EXPECT_EQ(after(Parameter::UNRESOLVED, new Component), "POINTER ObjectPointer valid");
    // A kind given at the start is kept: the value is taken as an object to point to, where an
    // undecided parameter would have become a scalar.
    EXPECT_EQ(after(Parameter::POINTER, new Value<bool>("flag")), "POINTER ObjectPointer valid");
    EXPECT_EQ(after(Parameter::ARRAY, nullptr), "Array -");

    const ref_ptr<UnresolvedParameter> parameter = new UnresolvedParameter("p", "Vec3(1)");
    EXPECT_EQ(stateOf(parameter), "SCALAR Vec3 valid");
    const ref_ptr<AbstractValue> late = new AbstractValue("late");
    parameter->bind(late);
    listenTo(parameter);
    // Being bound to a value without a type settles the kind but not the type, so the parameter
    // stays invalid until the value gets an expression. The listener was added after the binding,
    // so only that later update is recorded.
    EXPECT_EQ(stateOf(parameter), "SCALAR -");
    late->setExpression("Int(1)");
    EXPECT_EQ(stateOf(parameter) + takeEvents(), "SCALAR Int valid!");

    const ref_ptr<Task> task = new Task("task");
    task->addParameter(parameter);
    // Having a kind, a type and a value is not enough to run: a task that meets a parameter still
    // of the unresolved class ends the process.
    EXPECT_DEATH(task->execute(), "@task.p: Unresolved parameters can not be updated");
}

} // namespace
} // namespace vyr
