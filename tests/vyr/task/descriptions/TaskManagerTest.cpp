/*
 * Checks how a dotted path, a device and an optional implementation name become a task. create()
 * asks registered plug-ins, plug-in libraries and the kernel and task files below the search
 * folders, while loadPlugin() opens one library by its file path. Tests write such files with
 * describe(), and writing the same path again replaces the earlier text, so one test can go
 * through several versions. Results are told apart by model path, name or cost, and refusals by a
 * null task with a warning or by the text of a failure.
 */
#include <vyr/device/CpuDevice.h>
#include <vyr/task/CpuKernel.h>
#include <vyr/task/TaskManager.h>
#include <vyr/task/TaskPlugin.h>

#include "TaskPlugins.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace vyr {
namespace {

using test::failureOf;
using testing::HasSubstr;

// Looks for the name in /proc/self/maps, where Linux lists the files mapped into the process. If
// that cannot be opened, the text is empty and the answer is false.
bool isLoaded(const std::string& library) {
    std::ifstream maps("/proc/self/maps");
    const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    return text.find(library) != std::string::npos;
}

class TaskManagers : public test::TaskPluginTest {
protected:
    static ref_ptr<Task> create(const VyrString& path, const VyrString& implementation = "") {
        return TaskManager::instance()->create(path, CpuDevice::instance(), implementation);
    }

    // The 7 is handed through to the library; the task that Factory.dll makes carries it in its
    // name, "made 7".
    static ref_ptr<Task> loadPlugin(const char* name, Device* device = CpuDevice::instance()) {
        return TaskManager::instance()->loadPlugin(VyrString(VYR_TEST_PLUGINS) + "/Test/Tasks/" + name, device, 7);
    }
};

TEST_F(TaskManagers, LoadBothKindsOfPluginLibrary) {
    // Holds only if nothing has loaded the library earlier in this process. Without this check,
    // the one after create() could pass because of some other test.
    ASSERT_FALSE(isLoaded("Test/Tasks/Scale.dll"));
    const ref_ptr<Task> scale = create("Test.Tasks.Scale");
    EXPECT_TRUE(isLoaded("Test/Tasks/Scale.dll"));
    EXPECT_NE(dynamic_cast<CpuKernel*>(scale.get()), nullptr);

    const ref_ptr<Task> made = loadPlugin("Factory.dll");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getName(), "made 7");
    EXPECT_EQ(made->getDevice(), CpuDevice::instance());

    // The library for another device would end the process if it were asked to make something.
    EXPECT_EQ(loadPlugin("ForAnotherDevice.dll"), nullptr);
    EXPECT_TRUE(isLoaded("Test/Tasks/ForAnotherDevice.dll"));
    EXPECT_EQ(loadPlugin("Scale.dll"), nullptr) << "it exports neither function";
    // A file that does not exist gives a null task, not a failure that throws.
    EXPECT_EQ(loadPlugin("Missing.dll"), nullptr);
}

TEST_F(TaskManagers, TakeTheFirstImplementationThatFitsOrTheOneNamed) {
    // An empty name leaves the choice open, and "double" is the first that fits; each other row
    // must get exactly the implementation it names.
    for (const auto& [implementation, expected] : {std::pair("", "@Test.Tasks.Scale:double"),
                                                   {"double", "@Test.Tasks.Scale:double"},
                                                   {"triple", "@Test.Tasks.Scale:triple"},
                                                   {"whole", "@Test.Tasks.Scale:whole"}}) {
        const ref_ptr<Task> task = create("Test.Tasks.Scale", implementation);
        ASSERT_NE(task, nullptr) << implementation;
        ASSERT_NE(task->getModel(), nullptr) << implementation;
        EXPECT_EQ(task->getModel()->fullPath(), expected);
        EXPECT_TRUE(task->getModel()->isCompatible(Task::ClassModel()));
    }

    // A registered plug-in is all that is asked: a broken task file of its path goes unread.
    describe("Test.Tasks.Scale", "<Task", "vyrTask");
    EXPECT_NE(dynamic_cast<CpuKernel*>(create("Test.Tasks.Scale").get()), nullptr);

    test::LogCapture log(Notify::NOTIFY_WARNING);
    EXPECT_EQ(create("Test.Tasks.Scale", "nothing"), nullptr) << "what makes nothing does not fit";
    EXPECT_THAT(log.take(),
                HasSubstr("Could not create implementation 'nothing' from plugin 'Test.Tasks.Scale' when given"));
    EXPECT_EQ(create("Test/Tasks/Scale"), nullptr);
    EXPECT_THAT(log.take(), HasSubstr("Wrong separator '/' should be '.'"));
}

TEST_F(TaskManagers, MakeNoImplementationButTheOneNamed) {
    // Counts how often it is asked to make a task, so that the test can see the attempts and not
    // just the result.
    struct Counted : AbstractTaskPluginImplementation {
        Counted(TaskPlugin* plugin, const char* name, bool mustFail)
            : AbstractTaskPluginImplementation(plugin, name), fails(mustFail) {}

        Task* create(Device* /*device*/) override {
            // Counted before the throw, so an attempt on the failing implementation would show in
            // the sum.
            ++numMade;
            if (fails)
                throw std::runtime_error("not on this device");
            return new Task(getName());
        }

        bool fails;
        int numMade = 0;
    };
    // Declared before its implementations, which hold a pointer to it, so it is destroyed after
    // them. While it lives, create() finds it by its path with no library file.
    TaskPlugin plugin("Test.Tasks.Counted", Device::CPU);
    Counted failing(&plugin, "failing", true);
    Counted chosen(&plugin, "chosen", false);
    Counted later(&plugin, "later", false);
    const ref_ptr<Task> task = create("Test.Tasks.Counted", "chosen");
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->getName(), "chosen");
    // The failing implementation was registered first. A sum of 1 together with the name "chosen"
    // means that it was not even tried on the way.
    EXPECT_EQ(failing.numMade + chosen.numMade + later.numMade, 1);
}

// Names come from descriptions, and a task file or library elsewhere would be read or run by them.
TEST_F(TaskManagers, FindNothingOutsideTheSearchFolders) {
    const std::string file = describe("Test.Tasks.Escape", "<Task name='escape'/>", "vyrTask");
    // Shows that the file can be loaded by its proper path, so the refusals below are due to the
    // names and not to the file.
    ASSERT_NE(create("Test.Tasks.Escape"), nullptr);
    EXPECT_NE(create("Test..Tasks.Escape"), nullptr) << "an empty folder name stays inside";

    // The same file, by its path from the root of the file system.
    std::string fromRoot = file.substr(0, file.rfind('.'));
    // Turns a path such as /x/Test/Tasks/Escape into ".x.Test.Tasks.Escape". The leading slash
    // becomes an empty first name, which is refused, whereas the empty name in the middle above is
    // accepted.
    std::replace(fromRoot.begin(), fromRoot.end(), '/', '.');
    const std::pair<std::string, std::string> names[] = {
        {fromRoot, "Empty name in '" + fromRoot + "'"},
        {"Test\\Tasks\\Escape", "Wrong separator '\\' should be '.'"},
    };
    test::LogCapture log(Notify::NOTIFY_WARNING);
    for (const auto& [name, warning] : names) {
        EXPECT_EQ(create(name), nullptr) << name;
        // The line end is part of what is looked for, so the warning has to stop right after the
        // quoted text.
        EXPECT_THAT(log.take(), HasSubstr(warning + '\n'));
    }
}

TEST_F(TaskManagers, ConfigurePluginTasksFromTheirKernelFile) {
    // Two elements are for 'triple', and the device decides between them: the one for 'Elsewhere'
    // is passed over, so the cost is 7 and not 5. The third names no implementation and has a
    // parameter of type 'Auto'.
    describe("Test.Tasks.Scale", R"(
        <Kernel name='Scale' device='Elsewhere' implementation='triple' costPerElement='5'/>
        <Kernel name='Scale' device='CPU' implementation='triple' costPerElement='7'>
            <Parameter.Scalar name='output' bind='@product'/>
        </Kernel>
        <Kernel name='Scale' device='CPU' costPerElement='9'>
            <Parameter.Scalar name='input' type='Auto'/>
        </Kernel>)",
             "vyrKernel");
    const ref_ptr<Task> triple = create("Test.Tasks.Scale", "triple");
    auto* kernel = dynamic_cast<Kernel*>(triple.get());
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(kernel->getCostPerElement(), 7u);
    EXPECT_EQ(kernel->getParameter("output")->getBindPath(), Path("product"));

    const ref_ptr<Task> other = create("Test.Tasks.Scale", "double");
    // A cost of 9 would mean that the third element had been applied; 1 is what the kernel has
    // when no element is.
    EXPECT_EQ(dynamic_cast<Kernel&>(*other).getCostPerElement(), 1u) << "an 'Auto' kernel is never chosen";

    // From here on each describe() replaces the kernel file, and the next create() has to see the
    // new text.
    describe("Test.Tasks.Scale",
             "<Kernel name='Scale' device='CPU' implementation='triple'><Parameter.Scalar name='mass'/></Kernel>",
             "vyrKernel");
    EXPECT_THAT(failureOf([] { (void)create("Test.Tasks.Scale", "triple"); }),
                HasSubstr("No parameter with name 'mass' in implementation 'triple'"));
    describe("Test.Tasks.Scale", "<Kernel name='Scale'/>", "vyrKernel");
    EXPECT_THAT(failureOf([] { (void)create("Test.Tasks.Scale"); }), HasSubstr("Kernel must have a device"));
    describe("Test.Tasks.Scale", "<Kernel name='Scale'", "vyrKernel");
    EXPECT_THAT(failureOf([] { (void)create("Test.Tasks.Scale"); }), HasSubstr("Scale.vyrKernel', error on row 1: "));
    // A valid file after three refused ones shows that the failures do not keep the plug-in from
    // being made.
    describe("Test.Tasks.Scale", "<Kernel name='Scale' device='CPU'/>", "vyrKernel");
    EXPECT_NE(create("Test.Tasks.Scale"), nullptr);
}

TEST_F(TaskManagers, LoadKernelsAndTasksFromTheirFiles) {
    describe("Tasks.Kernels", "<Kernel name='Kernels' device='Elsewhere'/>", "vyrKernel");
    // This message goes to the standard error stream, so a LogCapture is not what catches it.
    test::StreamCapture errors(std::cerr);
    EXPECT_EQ(create("Tasks.Kernels"), nullptr);
    EXPECT_THAT(errors.take(), HasSubstr("Kernels.vyrKernel': Unknown device type \"Elsewhere\""));
    // With a known device the description is accepted, and the load gets as far as looking for the
    // shared library, which does not exist.
    describe("Tasks.Kernels", "<Kernel name='Kernels' device='CPU'/>", "vyrKernel");
    EXPECT_THAT(failureOf([] { (void)create("Tasks.Kernels"); }),
                HasSubstr("Could not locate kernel binary (shared library) for kernel @Tasks.Kernels"));

    describe("Tasks.Several", R"(
        <Task name='first'/>
        <Task name='second' implementation='b'/>
        <Loop name='third' implementation='c'/>)",
             "vyrTask");
    // "b" is matched by its attribute. "c" is named only by a <Loop> element and "d" by none; both
    // fall back to the first element, as the empty name does.
    for (const auto& [implementation, expected] :
         {std::pair("", "first"), {"b", "second"}, {"c", "first"}, {"d", "first"}}) {
        const ref_ptr<Task> task = create("Tasks.Several", implementation);
        ASSERT_NE(task, nullptr) << implementation;
        EXPECT_EQ(task->getName(), expected) << implementation;
    }

    test::LogCapture log;
    // Where create() just returns null for an unknown path, Task::load() also reports it, with the
    // implementation that was asked for.
    EXPECT_EQ(Task::load("Tasks.Nowhere", CpuDevice::instance(), "x"), nullptr);
    EXPECT_THAT(log.take(), HasSubstr("Unable to load task 'Tasks.Nowhere' for implementation 'x'"));
}

TEST_F(TaskManagers, DescribeTaskModels) {
    describe("Tasks.Modelled", "<Task name='Modelled' implementation='fast'/>", "vyrTask");
    // The part after the colon is the implementation. The model comes from the task file, with
    // Task's class model as its parent, whereas a kernel file gives Kernel's.
    Model* model = getModel("Tasks.Modelled:fast");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->getParent(), Task::ClassModel());

    describe("Tasks.Kernel", "<Kernel.Scalar name='Kernel'/>", "vyrKernel");
    Model* kernel = getModel("Tasks.Kernel");
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(kernel->getParent(), Kernel::ClassModel());

    // The name is checked when the model is read, so a nameless element fails even though no task
    // is made from it.
    describe("Tasks.Nameless", "<Task/>", "vyrTask");
    EXPECT_THAT(failureOf([] { (void)getModel("Tasks.Nameless"); }), HasSubstr("Must specify a name for the task!"));
    describe("Tasks.NamelessKernel", "<SolveKernel/>", "vyrKernel");
    EXPECT_THAT(failureOf([] { (void)getModel("Tasks.NamelessKernel"); }),
                HasSubstr("Must specify a name for the kernel!"));
}

} // namespace
} // namespace vyr
