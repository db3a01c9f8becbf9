/*
 * Loads XML descriptions of components and checks the trees, models, messages and leftovers that
 * result. Most cases write descriptions to files, load them by dotted path, then compare the
 * printed tree, the inheritance path or the text captured from std::cerr. Failing loads are
 * followed by good ones, because a failure must not spoil shared state such as the static rebind
 * switch. Cases that start the library, change its root or open real plugin libraries run in a
 * fresh process, so that this state does not reach the tests after them.
 */
#include <vyr/Init.h>
#include <vyr/device/CpuDevice.h>
#include <vyr/object/ComponentManager.h>
#include <vyr/object/DynamicLibrary.h>
#include <vyr/object/Model.h>
#include <vyr/object/RebindScope.h>
#include <vyr/object/XmlError.h>
#include <vyr/object/XmlLoaderRegistrator.h>
#include <vyr/value/Pointer.h>
#include <vyr/value/Value.h>

#include "support/ChildProcess.h"
#include "support/Descriptions.h"
#include "support/LogCapture.h"
#include "support/Threads.h"

namespace vyr {
namespace {

using test::failureOf;
using test::repeated;
using testing::AllOf;
using testing::HasSubstr;

// The path must lead to an existing resource, since the result is dereferenced at once. The cast
// is to a reference, so a resource that is not a value throws std::bad_cast instead of giving a
// wrong number.
double realAt(Component* component, const char* path) {
    return dynamic_cast<AbstractValue&>(*component->getResource(path)).get<double>();
}

// Captures std::cerr for the whole life of the fixture, so a test can compare exactly what loading
// reported, or require that it reported nothing.
class Loading : public test::DescriptionTest {
protected:
    /// Also checks that the failure has left the library fit for the next load, on this thread and on another.
    std::string failureToLoad(const std::string& path) {
        const std::string text = failureOf([&] { const ref_ptr<Component> component = Component::load(path); });
        // Asked before the next load, which could set the switch again and hide that the failure
        // had left it off.
        EXPECT_TRUE(Object::getEnableRebind());
        const auto loadAnother = [this](int) {
            // 'a' binds to a sibling that comes later in the text, so 3 arrives only if binds are
            // still resolved once both values exist.
            const auto scene = loadChildren("<Value name='a' bind='@b'/><Value name='b' value='Real(3)'/>");
            EXPECT_EQ(realAt(scene, "a"), 3);
        };
        // The run on another thread catches what this one can't: a recursive lock still held by
        // the failed load lets its own thread in again but blocks others.
        loadAnother(0);
        test::onLibraryThreads(1, loadAnother);
        return text;
    }

    test::StreamCapture m_errors{std::cerr};
};

TEST(SystemRoot, IsThereAfterInitFromAnyFolder) {
    const test::TempFolder folder;
    // If this file were taken for the system root, the tree printed below would start with
    // '|Stray' instead of '|Root'.
    folder.write("Root.vyrComponent", "<Component name='Stray'/>");
    test::inFreshProcess(
        [] {
            // Before init there is no root, and printNode has to answer with a message rather than
            // walk a null tree.
            EXPECT_EQ(root(), nullptr);
            printNode("early");
            vyrCore::init();
            ASSERT_NE(root(), nullptr);
            root()->addObject(new Component("a"));
            // Loading again puts a new root in place of the old one, so the child added above is
            // gone. It is added once more to give the printed tree a known last line.
            loadSystemRoot();
            ASSERT_NE(root(), nullptr);
            EXPECT_EQ(root()->getObject("a"), nullptr);
            root()->addObject(new Component("a"));
            // Sends the tree to the same stream as the 'early' message, so one matcher sees both
            // in order. The empty path then prints from the root down.
            std::cout.rdbuf(std::cerr.rdbuf());
            printNode("");
        },
        AllOf(testing::StartsWith("There is no object at 'early'\n|Root"), testing::EndsWith("\n|-a (Component)\n")));
}

TEST(SystemRoot, ThatIsMissingIsAnError) {
    const test::TempFolder folder;
    // Has to run in a child process: the variables must be set before init and would otherwise
    // stay set for later tests. The root stays null whether or not errors throw.
    const auto initWithoutRoot = [](const char* throwOnError) {
        setenv("VYR_REGISTRY", "none.xml", true);
        setenv("VYR_THROW_ON_ERROR", throwOnError, true);
        const std::string failure = failureOf(vyrCore::init);
        EXPECT_EQ(root(), nullptr);
        return failure;
    };
    const std::string message = "Unable to load system root using path: 'Root.vyrComponent'\n";
    // With throwing on, the exception's text is the whole message. With it off, the message is
    // printed and init adds a line of its own, so the second matcher checks both ends of the
    // output.
    test::inFreshProcess([&] { EXPECT_EQ(initWithoutRoot("1"), message); });
    test::inFreshProcess([&] { initWithoutRoot("0"); },
                         AllOf(testing::StartsWith(message),
                               testing::EndsWith("Error initializing system root from path: 'Root.vyrComponent'\n")));
}

TEST_F(Loading, ADescriptionExtendsItsSourceBindsPrintsAndSnapshots) {
    // The text and the nested tag inside the description element must be passed over silently, as
    // the test ends by expecting nothing on std::cerr.
    describe("world.Base", R"(
        <Component name="Base">
            <description>Anything <at/> all.</description>
            <Value name="gravity" type="Real" value="-9.5"/>
            <Pointer name="focus"/>
        </Component>)");
    // An 'instance' element changes an inherited child, while 'name' makes a new one. Base is
    // found one scope further out, in 'world'. The binds inside lander reach values of the
    // enclosing scene, even title, which is declared after lander, so they can't be settled while
    // lander is being read. A bind without a target, as in 'lost', is no error and leaves the
    // value null.
    describe("world.moon.Scene", R"xml(
        <Component name="Scene" source="Base">
            <Value instance="gravity" value="-1.5"/>
            <Pointer instance="focus" bind="@lander"/>
            <Component name="lander">
                <Value name="g" type="Real:32bit" bind="@gravity"/>
                <Value name="@title"/>
                <Value name="lost" bind="no.such"/>
                <Object name="marker"/>
            </Component>
            <Value name="title" value="String(to the moon)"/>
        </Component>)xml");

    // The scope is searched outwards: there is no Scene in world.moon.crater, so the one in
    // world.moon is taken.
    const ref_ptr<Component> scene = Component::load("Scene", "world.moon.crater");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getModel()->fullInheritancePath(), "world.moon.Scene -> world.Base -> Component -> Object");
    EXPECT_EQ(scene->getDevice(), CpuDevice::instance());

    std::ostringstream tree;
    scene->printSubtree(tree);
    // The text is built at run time because focus prints the address of lander. The value of g
    // survives the step from 64 to 32 bits unchanged, since -1.5 is exact in both.
    EXPECT_EQ(
        tree.str(),
        VyrString::format(
            "|Scene (world.moon.Scene)\n"
            "  gravity (Value): type=Real:64bit, value=-1.5\n"
            "  focus (Pointer):  -> @Scene.lander type=ObjectPointer:64bit, value=%p\n"
            "  title (Value): type=String, value=to the moon\n"
            "|-lander (world.moon.Scene)\n"
            "   g (Value): type=Real:32bit, value=-1.5 bound to @Scene.gravity (-1.5)  bindPath='gravity' \n"
            "   title (Value): type=String, value=to the moon bound to @Scene.title (to the moon)  bindPath='title' \n"
            "   lost (Value):  value='<NULL>'  bindPath='no.such' \n"
            "   marker: \n",
            static_cast<void*>(scene->getResource("lander"))));

    TiXmlDocument snapshot;
    scene->removeObject("focus");
    // Only what the scene itself sets is written. g and title in lander get their values through
    // binds, and neither the unmet bind 'lost' nor the plain object 'marker' is recorded, so
    // lander comes out as an empty element.
    scene->snapshot(&snapshot, "");
    std::string text;
    text << snapshot;
    EXPECT_EQ(text, R"(<Component instance="Scene"><Value instance="gravity" value="-1.5" />)"
                    R"(<Component instance="lander" /><Value instance="title" value="to the moon" /></Component>)");

    // g follows gravity to -4 through its bind. Configuring from the snapshot addresses the
    // existing children by 'instance', so gravity returns to -1.5 and g, still bound, goes with
    // it.
    dynamic_cast<AbstractValue&>(*scene->getResource("gravity")).setExpression("-4");
    EXPECT_EQ(realAt(scene, "lander.g"), -4);
    scene->configure(snapshot.RootElement());
    EXPECT_EQ(realAt(scene, "lander.g"), -1.5);
    EXPECT_EQ(m_errors.take(), "");
}

TEST_F(Loading, OnlyASourceFallsBackOnTheBarePath) {
    describe("Bare", "<Component name='Bare'><Object name='inherited'/></Component>");
    describe("Heir", "<Component name='Heir' source='Bare'/>");
    // Neither deep.er nor deep has a Bare, so this source is met only at the bare path, outside
    // the scopes of its heir.
    describe("deep.er.Heir", "<Component name='Heir' source='Bare'/>");
    for (const char* path : {"Heir", "deep.er.Heir"})
        EXPECT_NE(ref_ptr(Component::load(path))->getObject("inherited"), nullptr) << path;

    const test::ErrorsDoNotThrow quiet;
    // A plain load does not take that last step. With scope 'deep.er' it ends at 'deep/Bare', the
    // path named in the report, and returns null although 'Bare' exists at the top.
    EXPECT_EQ(Component::load("Bare", "deep.er"), nullptr);
    EXPECT_THAT(m_errors.take(), AllOf(testing::StartsWith("Unable to load document 'deep/Bare.vyrComponent': File "
                                                           "does not exist!\n"),
                                       testing::Not(HasSubstr("deep/er"))));
}

TEST_F(Loading, FindTheComponentBehindTheEntitiesOfItsDescription) {
    // Two entities stand before the component, so taking the first top-level element would give
    // the wrong one. The same search has to work when the file is read as Eagle's source.
    describe("flock.Bird", R"xml(
        <Entity name="Wing"><Attribute.Scalar name="span" type="Real"/></Entity>
        <Entity name="Feather"/>
        <Component name="Bird"><Value name="wings" value="Real(2)"/></Component>)xml");
    describe("flock.Eagle", "<Component name='Eagle' source='Bird'><Value instance='wings' value='3'/></Component>");

    const ref_ptr<Component> bird = Component::load("flock.Bird");
    ASSERT_NE(bird, nullptr);
    EXPECT_EQ(bird->getModel()->fullInheritancePath(), "flock.Bird -> Component -> Object");
    EXPECT_EQ(realAt(bird, "wings"), 2);
    // No file is named after Wing, so its model can only come from reading Bird's file.
    EXPECT_NE(getModel("flock.Wing"), nullptr);

    const ref_ptr<Component> eagle = Component::load("flock.Eagle");
    ASSERT_NE(eagle, nullptr);
    EXPECT_EQ(eagle->getModel()->fullInheritancePath(), "flock.Eagle -> flock.Bird -> Component -> Object");
    EXPECT_EQ(realAt(eagle, "wings"), 3);
}

// The index counts only elements that pass the tag filter. 'Object' with index 1 skips the value
// and gives 'third', an empty tag with index 1 gives 'second', and 'Value' with index 1 runs past
// the single match and gives null.
TEST_F(Loading, PicksTopLevelElementsByTagIndexOrAttribute) {
    const std::string file = describe("a.Many", R"(
        <Object name="first"/><Value name="second" implementation="x"/><Object name="third" implementation="x"/><Object/>)");
    const auto nameOf = [](const ref_ptr<Object>& object) { return object ? object->getName().str() : "null"; };

    EXPECT_EQ(nameOf(Object::load("a.Many.vyrComponent", nullptr)), "first");
    EXPECT_EQ(nameOf(Object::load("plugins\\a\\Many.vyrComponent", nullptr, "", 1)), "second");
    EXPECT_EQ(nameOf(Object::load(file, nullptr, "Object", 1)), "third");
    EXPECT_EQ(nameOf(Object::load(file, nullptr, "Value", 1)), "null");
    EXPECT_EQ(nameOf(Object::load(file, nullptr, "", "implementation", "x")), "second");
    EXPECT_EQ(nameOf(Object::load(file, nullptr, "Object", "implementation", "x")), "third");
    // An element without the attribute does not match an empty value, so this finds nothing rather
    // than 'first'.
    EXPECT_EQ(nameOf(Object::load(file, nullptr, "", "implementation", "")), "null");
    EXPECT_EQ(Component::load("a.Many:x"), nullptr) << "a value is no component";

    VectorPOD<Object*> all;
    // The load that throws must add nothing to the list: the nameless Object before the unknown
    // tag would show as an extra comma in front of 'first'. The list is then filled from the good
    // file, whose last object is nameless too and accounts for the final comma.
    EXPECT_THROW(Object::load(describe("Half", "<Object/><Unknown/>"), nullptr, all), XmlError);
    Object::load(file, nullptr, all);
    std::string names;
    for (Object* object : all)
        names += nameOf(object) + ',';
    EXPECT_EQ(names, "first,second,third,,");
}

TEST_F(Loading, AnErrorIsReportedByEachElementOnItsWayOut) {
    // The line breaks put the component on row 1 and the faulty value on row 3, so the rows tell
    // which element made a report.
    const std::string file =
        describe("Broken", "<Component name='Broken'>\n<Object/>\n<Value type='Real'/></Component>");
    const std::string rule = std::string(78, '=') + '\n';
    const std::string value = "Error at row 3\nFile: " + file + '\n' + rule + "<Value type=\"Real\" />\n" + rule;
    const std::string component =
        "Caught exception. Error at row 1\nFile: " + file + '\n' + rule +
        "<Component name=\"Broken\">\n  <Object />\n  <Value type=\"Real\" />\n</Component>\n" + rule;
    // The source position of a throw moves with edits to the library, so it is matched as a
    // pattern. The rest is joined as plain text, in which a dot also matches any other character.
    const std::string origin = "\\[src/[A-Za-z/]+\\.cpp:[0-9]+\\] XML error: ";

    // The caller receives only the outermost report, about the component on row 1. The cause on
    // row 3 is found on std::cerr, where the value reports first, then its rethrow, then the
    // component.
    EXPECT_THAT([] { (void)Component::load("Broken"); },
                testing::ThrowsMessage<XmlError>(testing::MatchesRegex(origin + component)));
    EXPECT_THAT(m_errors.take(),
                testing::MatchesRegex(origin + "Value does not have a name!. " + value + '\n' + origin +
                                      "Caught exception. " + value + '\n' + origin + component + '\n'));
}

TEST_F(Loading, BadDescriptionsAreRefusedAndLeaveTheLibraryUsable) {
    // Each '$' stands for the name given to the case, so a description can refer to itself. The
    // last entry opens 300000 elements without closing them: the reader must stop at 128, as
    // recursion to the full depth could exhaust the stack.
    const std::pair<std::string, std::string> cases[] = {
        {"<Component name='$'>\n<Object>\n</Component>", "', error on row 3: Error reading end tag."},
        {"", "', error on row 0: Error document empty."},
        {"<!-- nothing -->", "vyrComponent\" does not have a valid root node"},
        {"<Component/>", "Must specify a name for the component!. Error at row 1"},
        {"<Component name='$'><Nonsense/></Component>", "There is no loader for the tag 'Nonsense'"},
        {"<Component name='$'>\n<Pointer/></Component>", "Pointer does not have a name!. Error at row 2"},
        {"<Component name='$'><Value name='v' fn='f'/></Component>", "TODO New function syntax..."},
        {"<Component name='$'><Value name='v' type='Void'/></Component>", "'Void' has no elements"},
        {"<Component name='$'><Value name='v' type='Bool' value='1'/></Component>", "Unknown boolean value '1'"},
        {"<Component name='$'>\n<Value instance='a.b'/></Component>", "no instance 'a.b' in '@$'. Error at row 2"},
        {"<Component name='$' source='Nowhere'/>", "Unable to load the source 'Nowhere'. Error at row 1"},
        {"<Component name='$'><Value name='a' bind='@b'/><Value name='b' bind='@a'/></Component>", "close a cycle"},
        {"<Component name='$' source='$'/>", "$.vyrComponent' depends on itself"},
        {"<Component name='$'><Component name='inner' source='$'/></Component>", "$.vyrComponent' depends on itself"},
        {repeated("<Component name='deep'>", 300000), "error on row 1: Elements are nested more than 128 deep."},
    };
    int number = 0;
    for (const auto& [xml, message] : cases) {
        // A new name for each case, 'Bad1', 'Bad2' and so on, keeps files and models of earlier
        // cases out of the way.
        const std::string name = "Bad" + std::to_string(++number);
        describe(name, VyrString(xml).replace("$", name));
        EXPECT_THAT(failureToLoad(name), HasSubstr(VyrString(message).replace("$", name)));
        EXPECT_THAT(m_errors.take(), HasSubstr(VyrString(message).replace("$", name)));

        // Repeats the load with exceptions off, to check only the state left behind. The reports
        // of this pass remain captured until the next case takes them, which a substring match
        // tolerates. The guard ends with this turn of the loop, so the next case throws again.
        const test::ErrorsDoNotThrow quiet;
        failureToLoad(name);
    }
    EXPECT_EQ(failureToLoad("no.Such"), "Unable to load document 'no/Such.vyrComponent': File does not exist!\n");
}

TEST_F(Loading, ATreeThatFailsToBindIsFreedThoughItsPartsPointToEachOther) {
    // a and b point at each other, and a pair that kept itself alive would go on using the device.
    // The count returning to its earlier value shows that the failed tree was released.
    const int numUsers = CpuDevice::instance()->getReferenceCount();
    // The bind of 'v' is what fails, since an object pointer can't become an Int. It stands behind
    // the two pointers that tie the knot.
    describe("Knot", R"(
        <Component name="Knot">
            <Component name="a"><Pointer name="p" bind="@b"/></Component>
            <Component name="b"><Pointer name="p" bind="@a"/></Component>
            <Value name="v" type="Int" bind="@a"/>
        </Component>)");
    EXPECT_THAT(failureToLoad("Knot"), HasSubstr("Can not convert 'ObjectPointer:64bit' to 'Int:64bit'"));
    EXPECT_EQ(CpuDevice::instance()->getReferenceCount(), numUsers);
}

TEST_F(Loading, ChainsOfSourcesThatNeverEndAreRefused) {
    describe("Ping", "<Component name='Ping' source='Pong'/>");
    describe("Pong", "<Component name='Pong' source='Ping'/>");
    EXPECT_THAT(failureToLoad("Ping"), HasSubstr("Ping.vyrComponent' depends on itself"));

    // No file repeats in these chains, so the check for self-dependence can't end them and the
    // depth limit must. With 300 files the limit of 256 is met well before the last one, whose
    // source does not exist. Links nest through their source, dolls through a child.
    for (int i = 0; i < 300; ++i) {
        describe(VyrString::format("Link%d", i),
                 VyrString::format("<Component name='Link%d' source='Link%d'/>", i, i + 1));
        describe(
            VyrString::format("Doll%d", i),
            VyrString::format("<Component name='Doll%d'><Component name='in' source='Doll%d'/></Component>", i, i + 1));
    }
    for (const char* path : {"Link0", "Doll0"})
        EXPECT_EQ(failureToLoad(path), "Descriptions are nested more than 256 deep");
}

TEST_F(Loading, AComponentTakesItsChildrenFromAModelsFiles) {
    // 'a' binds to a value that only the heir supplies, so reading 7 later proves that the
    // children of both files arrived and were bound together.
    describe("kit.Frame", "<Component name='Frame'><Value name='a' bind='@b'/></Component>");
    const std::string file =
        describe("kit.Bike", "<Component name='Bike' source='kit.Frame'><Value name='b' value='Real(7)'/></Component>");
    Model* model = getModel("kit.Bike");
    const ref_ptr<Component> bike = new Component("bike");

    const RebindScope off(false);
    // Configuring from the built-in model leaves the switch off. Configuring from a model read
    // from a file leaves it on, even though it was off before, and binds 'a'.
    bike->configure(Component::ClassModel());
    EXPECT_FALSE(Object::getEnableRebind());
    bike->configure(model);
    EXPECT_TRUE(Object::getEnableRebind());
    EXPECT_EQ(realAt(bike, "a"), 7);
    EXPECT_EQ(Component::ClassModel()->getParent(), Object::ClassModel()) << "it must not extend its own heir";

    // A component with a model of its own has that model's parent set to the description's source,
    // kit.Frame, not to kit.Bike. The shared class model checked above must not be changed this
    // way.
    bike->setModel(new Model("Custom"));
    bike->configure(model);
    EXPECT_EQ(bike->getModel()->getParent(), getModel("kit.Frame"));

    // A failure must put the switch back to what it was before the call, so both settings are
    // tried.
    for (const bool wasOn : {true, false}) {
        for (const auto& [xml, message] : {std::pair("<Other/>", "The description has no Component"),
                                           {"<Component source='Gone'/>", "no model for the source 'Gone'"},
                                           {"<Component source='kit.Bike'/>", "depends on itself"},
                                           {"<Component><Value/></Component>", "does not have a name"}}) {
            // The model stays the same while its file changes: configure reads the file afresh, so
            // each fault takes effect without a new model.
            m_folder.write(file, xml);
            Object::setEnableRebind(wasOn);
            EXPECT_THAT(failureOf([&] { bike->configure(model); }), HasSubstr(message));
            EXPECT_EQ(Object::getEnableRebind(), wasOn);
        }
    }
}

TEST_F(Loading, ATagHasOneLoader) {
    for (const char* tag : {"Entity", "Storage", "Buffer", "Component", "HashTable", "Parameter.Scalar",
                            "Parameter.Array", "Parameter.Pointer", "Pointer", "Value", "Task", "Kernel", "KernelGroup",
                            "Loop", "Device", "Clock", "RealTimeClock", "Key"})
        EXPECT_TRUE(XmlLoaderRegistrator::hasLoadFunction(tag)) << tag;
    // 'Object' has no registered function although Object elements load in the tests above. Asking
    // for one gives an empty function, not an error.
    EXPECT_FALSE(XmlLoaderRegistrator::hasLoadFunction("Object"));
    EXPECT_TRUE(XmlLoaderRegistrator::getLoadFunction("Object").empty());
    // A second loader for a tag ends the process, so this runs as a death test and leaves the
    // registrations here as they were.
    EXPECT_DEATH(XmlLoaderRegistrator("Value", {}), "An xml loader for tag 'Value' is already registered!");
}

using Plugins = test::DescriptionTest;

TEST_F(Plugins, AreLoadedOnFirstUseAndLeaveTheProcessFreeToExit) {
    describe("Heavy",
             "<Component name='Heavy' source='Test.Body'><Value instance='mass' value='80'/><Body99/></Component>");
    // The root still holds the plugin's objects when the child ends, so the empty output covers
    // their release at exit as well as the loading.
    test::inFreshProcess(
        [] {
            // No library is opened by hand: with the folder on the search list, the first load
            // that needs the plugin brings it in.
            searchList().push_back(VYR_TEST_PLUGINS);
            root()->addObject(Component::load("Heavy"));
            // Scope 'Test.inner' is searched outwards to Test.Body, and the part after the colon
            // has no effect on a plugin.
            root()->addObject(Component::load("Body:ignored", "Test.inner"));
            root()->addObject(new Value<float>("light", 0, "@body.mass"));

            // The 80 from the description reaches Heavy alone; the bodies inside Heavy and under
            // the root keep 2.5. 'light' starts at 0, so reading 2.5 there shows that its bind was
            // resolved.
            EXPECT_EQ(realAt(root(), "Heavy.mass"), 80);
            EXPECT_EQ(realAt(root(), "Heavy.body.mass"), 2.5);
            EXPECT_EQ(realAt(root(), "light"), 2.5);
            EXPECT_NE(root()->getResource("Heavy", Component::ClassModel()), nullptr);
        },
        testing::IsEmpty());
}

TEST_F(Plugins, ComeBeforeDescriptionsWhileTheyAreRegistered) {
    // Registers itself for 'Either' as long as it lives. The component it creates carries the
    // plugin's name, which shows who answered a request.
    struct Named : AbstractComponentPlugin {
        explicit Named(const char* componentName) : AbstractComponentPlugin("Either"), name(componentName) {}
        Component* create(Device*) override { return new Component(name); }
        Model* getModel() override { return Component::ClassModel(); }
        Name name;
    };
    const auto create = [](const char* path) {
        // The ref_ptr frees the new component at the end of the statement. The lambda returns by
        // value, so the name is copied before that.
        return ref_ptr(ComponentManager::instance()->create(path, "", nullptr))->getName();
    };
    describe("Either", "<Component name='Either'/>");
    // A file with a library's extension that can't be opened as one must not keep the description
    // beside it from being used.
    describe("Either", "not a library", "dll");

    // Stays alive to the end on purpose: 'second' replaces it, and when 'second' goes, 'first'
    // does not come back, so the description answers.
    const Named first("first");
    {
        const Named second("second");
        EXPECT_EQ(create("Either"), "second");
    }
    test::LogCapture log(Notify::NOTIFY_INFO);
    EXPECT_EQ(create("Either"), "Either");
    EXPECT_EQ(create("plugins/Either"), "Either");
    // The exact match means that the file that is no library may not be logged in either call. The
    // slash is accepted, with this remark.
    EXPECT_EQ(log.take(), "Wrong separator '/' should be '.'\n");
}

TEST_F(Plugins, CanBeOpenedAsPlainLibraries) {
    test::inFreshProcess(
        [] {
            vyrIO::FilePathContainer paths;
            paths.pushbackPath(VYR_TEST_PLUGINS);
            test::LogCapture log(Notify::NOTIFY_WARNING);
            // The plugin is known as Test.Body, so its bare file name is not found in the search
            // folder itself. The answer is null and a warning, not an exception.
            EXPECT_EQ(DynamicLibrary::loadLibrary("Body.dll", paths), nullptr);
            EXPECT_THAT(log.take(), testing::StartsWith("[DynamicLibrary::loadLibrary()] Error Body.dll: cannot open"));

            ref_ptr<DynamicLibrary> library = DynamicLibrary::loadLibrary("./Answer.dll", paths, "Test");
            ASSERT_NE(library, nullptr);
            EXPECT_EQ(library->getName(), "./Answer.dll");
            EXPECT_EQ(library->getProcAddress("missing"), nullptr);
            // The address carries no type, so the cast has to match the exported function exactly.
            // The library must stay referenced during the call.
            EXPECT_EQ(reinterpret_cast<int (*)()>(library->getProcAddress("answer"))(), 42);

            std::cerr << "released, ";
            // Drops the last reference. The 'unloaded' expected between the two words shows that
            // the library goes at once, not at process exit.
            library = nullptr;
            std::cerr << "gone";
        },
        testing::EndsWith("released, unloaded, gone"));
}

} // namespace
} // namespace vyr
