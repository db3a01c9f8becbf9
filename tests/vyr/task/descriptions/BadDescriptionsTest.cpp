/*
 * Runs a table of faulty XML descriptions through Component::load and checks what ends up on the
 * standard error stream. Each area of the table becomes one parameterized test, which starts a
 * process of its own, writes the area's files into a temporary plugin folder, and then wraps,
 * writes and loads its cases one after the other. Whatever a load gives back is put to use. The
 * cases of an area share one process, so damage done by one can show in those behind it or in the
 * sound component loaded at the end.
 */
#include <vyr/Init.h>
#include <vyr/Logger.h>
#include <vyr/clock/Clock.h>
#include <vyr/object/Component.h>
#include <vyr/task/Task.h>
#include <vyr/task/UnresolvedTask.h>
#include <vyr/value/AbstractValue.h>
#include <vyrData/Buffer.h>
#include <vyrData/CpuBuffer.h>
#include <vyrData/entity/EntityStorage.h>
#include <vyrIO/Environment.h>

#include "support/ChildProcess.h"
#include "support/Descriptions.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <iostream>
#include <list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// Descriptions that are wrong in every way the loaders tell apart, each loaded by a process that has turned thrown
// Errors off, as a client may: the load comes back, with nothing or with what it could make of the file, the Error
// is in the log, and the library goes on working. An XML error is thrown all the same.
namespace vyr {
namespace {

using test::repeated;
using testing::HasSubstr;

struct BadDescription {
    std::string children; ///< Of a component; "$" is the component's own name.
    // Looked for as a part of the captured output, so it can leave out whatever surrounds it in
    // the log.
    const char* message;
};

// The name also becomes the end of the test's name and the start of each component's, so it has to
// be unique and made of letters and digits.
struct Area {
    const char* name;
    std::vector<std::pair<const char*, const char*>> files; ///< Beside the descriptions, in the folder "Bad".
    std::vector<BadDescription> cases;
};

// Cases are numbered from 1 within their area, and '$' relies on that: the sixth under Components
// is loaded as 'Bad.Components6', so its inner component names its own file as source. Negative
// counts are expected to be reported as unsigned 64-bit numbers: -1 as 18446744073709551615, and
// -3 as 18446744073709551613. Files such as 'Torn' and 'Body' are there for the cases to refer to
// as 'Bad.Torn' and 'Bad.Body'.
const Area AREAS[] = {
    {"Components",
     {},
     {
         {"<Object>", "Error reading end tag."},
         {"<Nonsense/>", "There is no loader for the tag 'Nonsense'"},
         {"<Component/>", "Must specify a name for the component!"},
         {"<Pointer/>", "Pointer does not have a name!"},
         {"<Component name='inner' source='Nowhere'/>", "Unable to load the source 'Nowhere'"},
         {"<Component name='inner' source='Bad.$'/>", "depends on itself"},
         {repeated("<Component name='deep'>", 2000), "Elements are nested more than 128 deep."},
     }},
    {"Values",
     {},
     {
         {"<Value name='v' type='Void'/>", "'Void' has no elements"},
         {"<Value name='v' type='Bool' value='1'/>", "Unknown boolean value '1'"},
         {"<Value instance='a.b'/>", "no instance 'a.b'"},
         {"<Value name='v' fn='f'/>", "TODO New function syntax..."},
         {"<Value name='v' type='Real' value='Real(55'/>", "Missing ')'"},
         {"<Value name='a' bind='@b'/><Value name='b' bind='@a'/>", "close a cycle"},
     }},
    {"Entities",
     {{"Torn.vyrEntity", "<Entity name='Torn'>\n<Attribute.Scalar name='a' type='Real'>\n</Entity>"},
      {"Body.vyrEntity", "<Entity name='Body'><Attribute.Scalar name='mass' type='Real'/></Entity>"}},
     {
         {"<Entity/>", "Entity does not have a name!"},
         {"<Entity name='E1' source='no.Such'/>", "Unable to find a base entity for E1 using path no.Such"},
         {"<Entity name='E2'><Attribute name='a' type='Real'/></Entity>", "Attribute is old syntax"},
         {"<Entity name='E3'><Scalar name='a' type='Real'/></Entity>", "Invalid attribute type 'Scalar'"},
         {"<Entity name='E4'><Shared.Storage/></Entity>", "Shared storage must have a specified entity"},
         {"<Entity name='E5'><Attribute.Scalar name='a' type='Real' persistency='Static'/></Entity>",
          "Unknown persistency type 'Static'"},
         {"<Entity name='E6'><Attribute.Shared name='g' type='Nothing'/></Entity>", "No type named 'Nothing'"},
         {"<Entity name='E7'><Attribute.Vector name='tags' type='String'/></Entity>", "must be plain data"},
         {"<Storage name='s' entity='Bad.Torn'/>", "Error reading end tag."},
         {"<Storage name='s'/>", "Must specify an entity for the storage"},
         {"<Storage proxy='@x'/>", "Must specify a name for the storage"},
         {"<Storage entity='no.Such'/>", "Could not load entity 'no.Such'"},
         {"<Storage entity='Bad.Body' capacity='lots'/>", "The capacity 'lots' is not a count"},
         {"<Storage entity='Bad.Body'><Value instance='none'/></Storage>", "Could not locate value instance 'none'"},
         {"<Storage entity='Bad.Body' numElements='-3'/>", "Can not hold 18446744073709551613 instances"},
     }},
    {"Buffers",
     {},
     {
         {"<Buffer type='Real'/>", "Buffer does not have a name"},
         {"<Buffer name='q' type='Real'><Value instance='size'/></Buffer>", "q: Unknown value instance 'size'"},
         {"<Buffer name='b' type='Real' numElements='-1'/>", "Can not hold 18446744073709551615 rows of 8 bytes"},
         {"<HashTable keyType='Int' valueType='Int'/>", "Must specify a name for the hash table!"},
         {"<HashTable name='t' keyType='Nonsense' valueType='Int'/>", "No format with name 'Nonsense'"},
     }},
    {"Tasks",
     {{"Itself.vyrTask", "<Task name='again' source='Bad.Itself'/>"}, {"Broken.dll", "not a library"}},
     {
         {"<Task/>", "Must specify a name for the task"},
         {"<Task name='t' source='a.b' implementation='c'/>", "Old syntax, use path:implementation instead!"},
         {"<Task name='t' wait='@x'/>", "Old syntax, use depends instead"},
         {"<Task name='t'><Argument/></Task>", "Argument is old syntax..."},
         {"<Task name='t'><Parameter.Scalar instance='gain' value='1'/></Task>", "No parameter with name 'gain'"},
         {"<Task name='t'><Task instance='sub'/></Task>", "No subtask with name 'sub'"},
         {"<Task name='t'><Task name='a'/><dependency parent='b' child='c'/></Task>",
          "Could not find dependency parent node 'b'"},
         {"<Task name='t' source='a.b' device='GPU'/>", "Unknown device type GPU"},
         {"<Task name='t'><Task name='a' depends='@b'/><Task name='b' depends='@a'/></Task>", "would close a cycle"},
         {"<Task name='t'><Task name='a'/><Task name='b'/><dependency parent='a' child='b'/>"
          "<dependency parent='b' child='a'/></Task>",
          "Making a depend on b would close a cycle"},
         {"<Task name='t' source='Test.Tasks.Scael'/>", "Unable to load task 'Test.Tasks.Scael'"},
         {"<Value name='flag' type='Bool' value='true'/>"
          "<Task name='t' source='Test.Tasks.Scale:double'><Parameter.Scalar instance='input' bind='@flag'/></Task>",
          "Could not create implementation 'double' from plugin 'Test.Tasks.Scale'"},
         {"<Task name='t' source='Bad.Itself'/>", "depends on itself"},
         {"<Task name='t' source='Bad.Broken'/>", "Could not load plugin"},
         {"<KernelGroup/>", "Must specify a name for the kernel group"},
         {"<Kernel name='k'/>", "Kernel must specify a device type attribute"},
         {"<Parameter.Scalar/>", "Parameter does not have a name"},
         {"<Parameter.Scalar name='p' mode='read_write'/>", "Unknown mode 'read_write'"},
         {"<Parameter.Pointer name='p' required='1'/>", "Invalid required attribute value, must be true or false"},
         {"<Parameter.Pointer name='a' bind='b'/><Parameter.Pointer name='b' bind='a'/>", "would close a cycle"},
     }},
    {"ClocksKeysAndDevices",
     {},
     {
         {"<Clock frequency='60'/>", "Must specify a name for the clock!"},
         {"<Clock name='c'><Value name='mass' value='1'/></Clock>", "Can not add new values to a clock!"},
         {"<Clock name='c'><Value instance='mass' value='1'/></Clock>", "No value with name 'mass'!"},
         {"<Clock name='a' synchronize='b'/><Clock name='b' synchronize='a'/>", "which already follows it"},
         {"<Key key='x'/>", "Must specify a key/name!"},
         {"<Device type='Network' address='127.0.0.1' port='1'/>", "Must specify a name for the device!"},
         {"<Device type='Network' name='Link' address='127.0.0.1' port='0'/>", "not '0'"},
     }},
};

// GoogleTest finds this by the namespace of Area. Without it, a parameter would be printed as the
// raw bytes of the struct, pointers included.
void PrintTo(const Area& area, std::ostream* stream) {
    *stream << area.name;
}

class BadDescriptions : public testing::TestWithParam<Area> {};

TEST_P(BadDescriptions, AreReportedAndLeaveTheLibraryUsableWhenErrorsDoNotThrow) {
    test::inFreshProcess([] {
        // Has to come before init for the setting to count; the assertion below makes sure that it
        // did, as the remaining checks make no sense otherwise.
        setenv("VYR_THROW_ON_ERROR", "0", true);
        vyrCore::init();
        ASSERT_FALSE(Logger::instance()->getNotify()->getThrowOnError());

        const test::TempFolder folder;
        // A reference to the environment's own list, so the two additions take effect for the
        // loads below. The temporary folder comes first, and the test plugins are needed too, for
        // cases that name 'Test.Tasks.Scale'.
        std::list<VyrString>& searchList =
            vyrIO::Environment::instance()->getFilePath(vyrIO::Environment::PLUGIN).getFilePathList();
        searchList.push_front(folder.path() + "/plugins");
        searchList.push_back(VYR_TEST_PLUGINS);

        // GetParam is static, which is why a lambda without captures can call it.
        const Area& area = GetParam();
        // Written before the first load, because cases refer to these files by path.
        for (const auto& [name, content] : area.files)
            folder.write(std::string("plugins/Bad/") + name, content);
        int number = 0;
        for (const BadDescription& each : area.cases) {
            // Gives each case a file of its own, such as 'Values2', and the component inside it
            // the same name, which the check of the printed tree looks for.
            const std::string name = area.name + std::to_string(++number);
            folder.write("plugins/Bad/" + name + ".vyrComponent", "<Component name='" + name + "'>\n" +
                                                                      VyrString(each.children).replace("$", name) +
                                                                      "\n</Component>");
            // Cut short because the deeply nested case is 2000 tags of 23 characters, which would
            // bury the message of a failure under 46000 characters.
            SCOPED_TRACE(each.children.substr(0, 200));
            // Written before the capture below begins, so it reaches the real stream. The capture
            // ends with each pass, which lets the next name through again.
            std::cerr << "Loading " << name << '\n'; // so that a crash names its case

            // Errors and the reports of XML errors alike go to the standard error stream.
            test::StreamCapture errors(std::cerr);
            // Declared outside the lambda, so it simply stays null when the load throws.
            ref_ptr<Component> loaded;
            // Catches what is thrown despite the setting, as for XML errors, so the loop goes on
            // to the next case. The text is only shown when the expected message is missing from
            // the stream.
            const std::string thrown = test::failureOf([&] { loaded = Component::load("Bad." + name); });
            EXPECT_THAT(errors.take(), HasSubstr(each.message)) << "thrown: " << thrown;

            // What the load made can be used.
            if (loaded) {
                std::ostringstream tree;
                loaded->printSubtree(tree);
                EXPECT_THAT(tree.str(), HasSubstr(name));
                // Looks at the direct children only. Each kind is used in the way that would bring
                // out a half-made object: a storage takes one more instance, a buffer hands out
                // its memory, and a task runs.
                for (const ref_ptr<Object>& object : loaded->getObjects()) {
                    if (auto* storage = dynamic_cast<vyrData::EntityStorage*>(object.get())) {
                        // Taken before the new instance, as a storage whose count was refused need
                        // not be empty for this check; it only has to grow by exactly one and stay
                        // within its capacity.
                        const std::size_t size = storage->size();
                        (void)storage->createInstance();
                        EXPECT_EQ(storage->size(), size + 1);
                        EXPECT_LE(storage->size(), storage->capacity());
                    } else if (auto* buffer = dynamic_cast<vyrData::Buffer*>(object.get())) {
                        // A refused row count must not leave a size behind that the buffer has no
                        // room for.
                        EXPECT_LE(buffer->size(), buffer->capacity());
                        EXPECT_NE(buffer->getCpuBuffer(), nullptr);
                    } else if (auto* task = dynamic_cast<Task*>(object.get())) {
                        // One that is still a placeholder may not run.
                        if (!dynamic_cast<UnresolvedTask*>(task))
                            task->execute();
                    }
                }
            }
        }

        // What was refused leaves nothing behind that would stand in the way of a good description.
        folder.write("plugins/Bad/Good.vyrComponent",
                     "<Component name='Good'><Value name='v' type='Real' value='2'/><Clock name='clock'/></Component>");
        // Loaded by the same process after the whole area, with the same kinds of loaders that
        // have just refused their input.
        const ref_ptr<Component> good = Component::load("Bad.Good");
        ASSERT_NE(good, nullptr);
        EXPECT_EQ(dynamic_cast<AbstractValue&>(*good->getResource("v")).get<double>(), 2.0);
        // The cast to a reference throws std::bad_cast if the resource is of another class, so a
        // wrong object cannot pass unnoticed.
        auto& clock = dynamic_cast<Clock&>(*good->getResource("clock"));
        // A single tick has to bring a new clock from frame 0 to frame 1.
        clock.tick(true);
        EXPECT_EQ(clock.getFrame(), 1u);
    });
}

INSTANTIATE_TEST_SUITE_P(, BadDescriptions, testing::ValuesIn(AREAS),
                         [](const testing::TestParamInfo<Area>& area) { return std::string(area.param.name); });

} // namespace
} // namespace vyr
