/*
 * Checks values whose expression is a call, with "Math.Mul" as the function, then the array
 * columns that are sized by such a call and the <Init> tasks that run once. Most tests load a
 * scene from XML, cast the value's binding to FunctionValue and reach the task behind it with
 * getFunction(); an UnresolvedTask found there means that the call has no implementation yet.
 * Arguments are then changed with setExpression and the result is read straight back, with no
 * update call in between. The storage tests compare column lengths as instances come and go, and
 * the Initializers tests look at which children the scene has left.
 */
#include <vyr/task/UnresolvedTask.h>
#include <vyr/value/FunctionValue.h>
#include <vyrData/Buffer.h>
#include <vyrData/entity/EntityStorage.h>

#include "TaskPlugins.h"
#include "support/LogCapture.h"

#include <cstdint>

namespace vyr {
namespace {

using test::failureOf;
using testing::HasSubstr;

/// A scene of whole numbers, with "Math.Mul" from the library's own plug-ins.
class FunctionValues : public test::TaskPluginTest {
protected:
    // Puts a = 6 and b = 7 in front of the elements in `more`, so Math.Mul(@a, @b) gives 42 until
    // a test changes one of them.
    ref_ptr<Component> scene(const std::string& more = "") {
        return loadChildren("<Value name='a' type='UInt' value='6'/>\n"
                            "<Value name='b' type='UInt' value='7'/>\n" +
                            more);
    }

    // The path must find something, as the result is dereferenced before the cast. A resource that
    // is not a value makes the reference cast throw std::bad_cast, which fails the test.
    static AbstractValue& at(Component* component, const char* path) {
        return dynamic_cast<AbstractValue&>(*component->getResource(path));
    }

    static std::uint64_t uintAt(Component* component, const char* path) {
        return at(component, path).get<std::uint64_t>();
    }
};

TEST_F(FunctionValues, FollowTheirArgumentsAsTheyChange) {
    const auto scene = this->scene("<Value name='product' type='UInt' value='Math.Mul(@a, @b)'/>");
    AbstractValue& product = at(scene, "product");
    EXPECT_EQ(product.get<std::uint64_t>(), 42u);

    auto* function = dynamic_cast<FunctionValue*>(product.getBinding());
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->getContext(), &product);
    Task* task = function->getFunction();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(dynamic_cast<UnresolvedTask*>(task), nullptr);
    // The parameter is bound to the value object in the scene itself, not to a copy of its 6, so a
    // later change of "a" can reach the function.
    EXPECT_EQ(task->getParameter("arg1")->getBinding(), &at(scene, "a"));

    // The changes add up: 10 * 7 = 70 first, then 10 * 3 = 30.
    at(scene, "a").setExpression("10");
    EXPECT_EQ(product.get<std::uint64_t>(), 70u);
    at(scene, "b").setExpression("3");
    EXPECT_EQ(product.get<std::uint64_t>(), 30u);
}

TEST_F(FunctionValues, TakeTheirFormatFromTheResultAndNestAndTakeTypedLiterals) {
    const auto scene = this->scene(R"(
        <Value name='untyped' value='Math.Mul(@a, @b)'/>
        <Value name='nested' type='UInt' value='Math.Mul(@a, Math.Mul(@b, UInt(2)))'/>)");
    // The element has no type attribute, so the format can come from nowhere but the result of
    // multiplying two UInt values.
    const auto& untyped = dynamic_cast<AbstractValue&>(*scene->getResource("untyped"));
    EXPECT_EQ(untyped.getFormat(), vyrData::getFormat<std::uint64_t>());
    EXPECT_EQ(untyped.get<std::uint64_t>(), 42u);
    // The inner call gives 7 * 2 = 14 and the outer one 6 * 14 = 84. The literal is written
    // UInt(2) because a bare 2 is refused as an argument.
    EXPECT_EQ(uintAt(scene, "nested"), 84u);

    // "b" is an argument of the inner call alone. The outer result can become 6 * (1 * 2) = 12
    // only if the new inner result is passed on.
    at(scene, "b").setExpression("1");
    EXPECT_EQ(uintAt(scene, "nested"), 12u) << "the inner call tells the outer one";
}

TEST_F(FunctionValues, ResolveOnceTheirArgumentsCanBeFound) {
    // Loaded without the fixture's scene(), so neither "a" nor "b" exists and the call has to stay
    // a placeholder.
    const auto scene = loadChildren("<Value name='product' type='UInt' value='Math.Mul(@a, @b)'/>");
    AbstractValue& product = at(scene, "product");
    auto* function = dynamic_cast<FunctionValue*>(product.getBinding());
    ASSERT_NE(function, nullptr);
    EXPECT_NE(dynamic_cast<UnresolvedTask*>(function->getFunction()), nullptr);
    EXPECT_EQ(product.get<std::uint64_t>(), 0u) << "a function that is not there yet leaves the format's default";

    scene->addObject(new Value<std::uint64_t>("a", 5));
    scene->addObject(new Value<std::uint64_t>("b", 4));
    // Looks the paths up again now that both names exist. The FunctionValue stays the same object
    // and has its task exchanged, which is why `function` can still be used below; the result is 5
    // * 4 = 20.
    scene->rebind();
    EXPECT_EQ(dynamic_cast<UnresolvedTask*>(function->getFunction()), nullptr);
    EXPECT_EQ(product.get<std::uint64_t>(), 20u);
}

TEST_F(FunctionValues, AreLetGoWhenTheirValueIsSetOrGiven) {
    const auto scene = this->scene("<Value name='product' type='UInt' value='Math.Mul(@a, @b)'/>");
    AbstractValue& product = at(scene, "product");
    // An observer_ptr does not keep its object alive and turns null when that object is deleted,
    // so it can show that the value has let go of the function.
    const observer_ptr<AbstractValue> function = product.getBinding();
    ASSERT_NE(function, nullptr);

    product.setExpression("1");
    EXPECT_EQ(function, nullptr);
    // Were the old call still listening, this change would overwrite the 1 with 2 * 7 = 14.
    at(scene, "a").setExpression("2");
    EXPECT_EQ(product.get<std::uint64_t>(), 1u);

    // A value that was set to a constant can take a call again. "b" is still 7 here, so the result
    // is 49.
    product.setExpression("Math.Mul(@b, @b)");
    EXPECT_EQ(product.get<std::uint64_t>(), 49u);
    product.setExpression("@a");
    EXPECT_EQ(product.get<std::uint64_t>(), 2u);
    // The product now follows "a", which is 2. A call left over from the line with "@b, @b" would
    // make it 3 * 3 = 9.
    at(scene, "b").setExpression("3");
    EXPECT_EQ(product.get<std::uint64_t>(), 2u);
}

TEST_F(FunctionValues, RefuseUntypedLiteralsAndReportUnknownFunctions) {
    const auto scene = this->scene();
    const ref_ptr<Value<std::uint64_t>> value = new Value<std::uint64_t>("value", 9);
    scene->addObject(value);
    EXPECT_THAT(failureOf([&] { value->setExpression("Math.Mul(@a, 3)"); }),
                HasSubstr("Can not have an implicitly typed literal for an auto-typed value. Expression is '3'"));

    // Neither a sign nor a point begins a literal.
    for (const auto& [call, path] : {std::pair("Math.Mull(@a, @b)", "Math.Mull"), {"+5", "+5"}, {".5", ".5"}}) {
        // The path in the message is the text before the parenthesis, or the whole text where
        // there is none: "+5" is looked up as a task and not read as a number.
        EXPECT_THAT(failureOf([&] { value->setExpression(call); }),
                    HasSubstr(std::string("Unable to load task '") + path + "' on device"));
    }
    // A call that is not closed would wait for its last argument for ever.
    EXPECT_THAT(failureOf([&] { value->setExpression("Math.Mul(@a, @b"); }),
                HasSubstr("Missing ')'. Expression is 'Math.Mul(@a, @b'"));
    value->setExpression("Math.Mul(@a, @b)");
    EXPECT_EQ(value->get<std::uint64_t>(), 42u) << "the library is still usable";
}

TEST_F(FunctionValues, ThatCannotBeResolvedLeaveTheirValueAtTheDefault) {
    // Must live until the end of the test. With errors that throw, the unknown name "Math.Mull"
    // would be reported as a failure, and no value would be left to look at.
    const test::ErrorsDoNotThrow errorsDoNotThrow;
    const auto scene = this->scene("<Value name='product' type='UInt' value='Math.Mull(@a, @b)'/>");
    AbstractValue& product = at(scene, "product");
    EXPECT_EQ(product.get<std::uint64_t>(), 0u);
    at(scene, "a").setExpression("2");
    EXPECT_EQ(product.get<std::uint64_t>(), 0u);

    const observer_ptr<AbstractValue> function = product.getBinding();
    // Unbinding deletes the function that never resolved, so the next change of "a" has nothing
    // left to try again.
    product.unbind();
    EXPECT_EQ(function, nullptr);
    at(scene, "a").setExpression("3");
    EXPECT_EQ(product.get<std::uint64_t>(), 0u);
}

// Each result is worked out once for a change from outside, where it would otherwise go round without end.
TEST_F(FunctionValues, ThatLeadBackToTheirOwnArgumentsSettle) {
    // "self" is its own argument, while "x" and "y" are arguments of each other. Starting from the
    // UInt default of 0, each product stays 0 whatever "a" and "b" become, and "product" shows
    // that an ordinary call beside them still gives 2 * 3 = 6.
    const auto scene = this->scene(R"(
        <Value name='self' type='UInt' value='Math.Mul(@self, @b)'/>
        <Value name='x' type='UInt' value='Math.Mul(@y, @b)'/>
        <Value name='y' type='UInt' value='Math.Mul(@x, @a)'/>
        <Value name='product' type='UInt' value='Math.Mul(@a, @b)'/>)");
    at(scene, "a").setExpression("2");
    at(scene, "b").setExpression("3");
    for (const char* path : {"self", "x", "y"})
        EXPECT_EQ(uintAt(scene, path), 0u) << path;
    EXPECT_EQ(uintAt(scene, "product"), 6u);
}

// The column of an attribute with three elements for each instance is sized by "Math.Mul".
TEST_F(FunctionValues, KeepAColumnOfSeveralElementsForEachInstanceAsLongAsItsStorage) {
    describe("cloth.Patch", R"(
        <Entity name="Patch">
            <Attribute.Scalar name="corners" type="Vec3" numElements="3"/>
            <Attribute.Scalar name="mass" type="Real"/>
        </Entity>)",
             "vyrEntity");
    const auto scene = loadChildren("<Storage entity='cloth.Patch' name='patches' capacity='4'/>");
    auto* storage = dynamic_cast<vyrData::EntityStorage*>(scene->getObject("patches"));
    ASSERT_NE(storage, nullptr);
    storage->createAllCpuBuffers();
    vyrData::Buffer* corners = storage->getBuffer("corners");
    ASSERT_NE(corners, nullptr);
    // The column's element count is itself a value bound to a call, which ties this test to the
    // ones above.
    EXPECT_NE(dynamic_cast<FunctionValue*>(corners->getNumElementsValue()->getBinding()), nullptr);

    using Rows = std::pair<std::size_t, std::size_t>;
    // Reads the pair (corners, mass). The mass column has one element for each instance, so it
    // doubles as the instance count, and corners must be three times as long.
    const auto rows = [&] { return Rows(corners->size(), storage->getBuffer("mass")->size()); };
    EXPECT_EQ(rows(), Rows(0, 0));
    storage->createInstances(2);
    EXPECT_EQ(rows(), Rows(6, 2));
    // Brings the storage to 2 + 5 = 7 instances although it was described with a capacity of 4, so
    // both columns have to grow: 7 * 3 = 21 corners.
    storage->createInstances(5);
    EXPECT_EQ(rows(), Rows(21, 7)) << "beyond the capacity that it started with";
    EXPECT_GE(corners->capacity(), 21u);
    storage->destroyInstance(0);
    storage->destroyInstance(3);
    // Two of the seven instances are gone, which leaves 5 * 3 = 15 corners.
    EXPECT_EQ(rows(), Rows(15, 5));
}

// Nothing encloses a storage made by code, nor a thread's own, but their columns follow them all the same.
TEST_F(FunctionValues, KeepTheColumnsOfAStorageOutsideTheTreeAsLongAsTheStorage) {
    describe("cloth.Patch", R"(
        <Entity name="Patch">
            <Attribute.Scalar name="corners" type="Vec3" numElements="3"/>
        </Entity>)",
             "vyrEntity");
    vyrData::EntityModel* patch = vyrData::getEntity(Path("cloth.Patch"));
    const ref_ptr<vyrData::EntityStorage> own = new vyrData::EntityStorage(patch, 4);
    // Runs the same steps on a storage made here with a capacity of 4 and on the entity's default
    // storage. Seven instances need 21 corners, and six need 18.
    for (vyrData::EntityStorage* storage : {own.get(), patch->getDefaultStorage()}) {
        SCOPED_TRACE(storage->getName().str());
        storage->createAllCpuBuffers();
        vyrData::Buffer* corners = storage->getBuffer("corners");
        storage->createInstances(7);
        EXPECT_EQ(corners->size(), 21u);
        EXPECT_GE(corners->getCpuBuffer()->capacity(), 21u);
        storage->destroyInstance(0);
        EXPECT_EQ(corners->size(), 18u);
    }
}

using Initializers = test::TaskPluginTest;

TEST_F(Initializers, RunOnceAfterTheOtherChildrenAndLeave) {
    // The <Init> element stands first, yet its paths name values that are declared after it. It
    // can store 6 * 7 = 42 in "product" only by running once those exist.
    const auto scene = loadChildren(R"(
        <Init source='Math.Mul'>
            <Parameter.Scalar instance='arg1' bind='@a'/>
            <Parameter.Scalar instance='arg2' bind='@b'/>
            <Parameter.Scalar instance='result' bind='@product'/>
        </Init>
        <Value name='a' type='UInt' value='6'/>
        <Value name='b' type='UInt' value='7'/>
        <Value name='product' type='UInt' value='0'/>)");
    EXPECT_EQ(dynamic_cast<AbstractValue&>(*scene->getResource("product")).get<std::uint64_t>(), 42u);
    // The three that remain are "a", "b" and "product"; the initializer is no longer among the
    // children.
    EXPECT_EQ(scene->getObjects().size(), 3u);
    for (const Object* child : scene->getObjects())
        EXPECT_EQ(dynamic_cast<const Task*>(child), nullptr) << child->getName();
}

// Whether Errors throw or not, the description is refused and the process goes on.
TEST_F(Initializers, ThatCannotBeResolvedDoNotRunAndLeave) {
    const std::string unresolved = "has not been resolved, and does not run";
    EXPECT_THAT(failureOf([&] {
                    const auto scene = loadChildren("<Init source='Math.Mul'>\n"
                                                    "    <Parameter.Scalar instance='arg1' bind='@nowhere'/>\n"
                                                    "</Init>");
                }),
                HasSubstr(unresolved));

    const test::ErrorsDoNotThrow errorsDoNotThrow;
    // Two ways to stay unresolved: a function name that does not exist, and a known function with
    // an argument that is found nowhere.
    for (const char* init : {"<Init source='Math.Mull'/>",
                             "<Init source='Math.Mul'><Parameter.Scalar instance='arg1' bind='@nowhere'/></Init>"}) {
        // A new capture for each description keeps the message of the first from satisfying the
        // check of the second.
        test::LogCapture log;
        const auto scene = loadChildren(std::string(init) + "<Value name='a' type='UInt' value='6'/>");
        EXPECT_THAT(log.take(), HasSubstr(unresolved)) << init;
        // The initializer is taken out although it never ran, and its sibling "a" is loaded as
        // usual.
        ASSERT_EQ(scene->getObjects().size(), 1u) << init;
        EXPECT_EQ(scene->getObjects().front()->getName(), "a");
    }
}

TEST_F(Initializers, AreOneAtMost) {
    const std::string failure =
        failureOf([&] { const auto scene = loadChildren("<Init name='first'/>\n<Init name='second'/>"); });
    EXPECT_THAT(failure, HasSubstr("Only one initializer plz!"));
    EXPECT_THAT(failure, HasSubstr("at row 1\n")) << "the component's own element";
}

} // namespace
} // namespace vyr
