/*
 * Looks tasks up by a dotted name for the GL device and checks which element of which file
 * answers. The fixture writes one kernel file with several candidates, and create() searches it
 * with the declared parameters and an implementation name, either of which can rule a candidate
 * out. Other tests write files of their own to follow a task inside a component, a fall back to a
 * task file, and a kernel that names no device.
 */
#include "KernelFiles.h"

#include <vyr/device/CpuDevice.h>
#include <vyr/task/TaskManager.h>
#include <vyr/value/Value.h>
#include <vyrData/Buffer.h>
#include <vyrGL/Device.h>

#include "support/Descriptions.h"

namespace vyrGL::test {
namespace {

using testing::HasSubstr;
using vyr::ref_ptr;
using vyr::test::failureOf;

/// A file whose elements for the GL device are told apart by their names. The last one cannot be loaded, so a search
/// that reaches it throws.
constexpr const char* KERNELS = R"xml(
<Kernel name="forTheCpu" device="CPU"/>
<Component name="notAKernel"/>
<Kernel name="first" device="OpenGL" primitive="Points"/>
<Kernel name="other" device="OpenGL" primitive="Points" implementation="other"/>
<Kernel name="zooming" device="OpenGL" primitive="Points">
  <Uniform name="zoom" type="Real" variableName="scale"/>
</Kernel>
<Kernel name="broken" device="OpenGL" primitive="Hexagons">
  <Uniform name="size" type="Vec3" variableName="scale"/>
</Kernel>
)xml";

class KernelSearches : public KernelFileTest {
protected:
    KernelSearches() {
        // The kernels in the file give no source path, so their shaders must have the file's own
        // stem, "gl/Search".
        writeShaders("gl/Search");
        write("gl/Search.vyrKernel", KERNELS);
    }

    static ref_ptr<vyr::Task> create(const vyr::Task::DeclaredParameters& parameters,
                                     const vyr::VyrString& implementation = "", vyr::Device* device = nullptr) {
        // The dotted name stands for "gl/Search" below the "plugins" folder. A null device means
        // the GL one.
        return vyr::TaskManager::instance()->create("gl.Search", device ? device : Device::instance(), parameters,
                                                    implementation);
    }

    /// Declares one parameter, bound to the value.
    static vyr::Task::DeclaredParameters declare(const char* name, vyr::AbstractValue* value) {
        vyr::Task::DeclaredParameters parameters;
        const ref_ptr<vyr::UnresolvedParameter> parameter = new vyr::UnresolvedParameter(name);
        parameter->bind(value);
        parameters.insert(name, parameter);
        return parameters;
    }
};

TEST_F(KernelSearches, TakeTheFirstKernelForTheGlDeviceThatFits) {
    const ref_ptr<vyr::Value<double>> real = new vyr::Value<double>("real", 2);
    const ref_ptr<vyr::Value<bool>> flag = new vyr::Value<bool>("flag", true);
    struct Case {
        vyr::Task::DeclaredParameters parameters;
        const char* implementation;
        const char* found;
    };
    // With nothing declared, the CPU kernel and the component are passed over and "first" is
    // taken. Declaring "zoom" as a real passes over "first" and "other" too, since neither has
    // such a parameter, and ends at "zooming".
    for (const auto& [parameters, implementation, found] : {
             Case{{}, "", "first"},
             Case{{}, "other", "other"},
             Case{declare("zoom", real), "", "zooming"},
         }) {
        const ref_ptr<vyr::Task> task = create(parameters, implementation);
        ASSERT_NE(task, nullptr) << found;
        EXPECT_EQ(task->getName().str(), found);
        EXPECT_NE(dynamic_cast<Kernel&>(*task).getShaderProgram(), 0U) << found;
    }

    // A declared parameter that no kernel has with that type leads on to the one that cannot be loaded.
    EXPECT_THAT(failureOf([&] { (void)create(declare("zoom", flag)); }),
                HasSubstr("Unknown rendering primitive: 'Hexagons' in '"));
}

TEST_F(KernelSearches, ResolveATaskForTheGlDeviceInAComponentToItsKernel) {
    writeShaders("gl/Dots");
    write("gl/Dots.vyrKernel", R"xml(
<Kernel name="dots" device="OpenGL" primitive="Points">
  <Attribute name="positions" type="Vec3" variableName="position"/>
  <Uniform name="zoom" type="Real" variableName="scale" value="1"/>
</Kernel>)xml");
    // The attribute in the kernel file has no binding of its own, so the buffer can reach it only
    // through the task's parameter element.
    write("gl/DotScene.vyrComponent", R"xml(
<Component name="DotScene">
  <Buffer name="points" type="Vec3" numElements="3"/>
  <Task name="draw" source="gl.Dots" device="OpenGL">
    <Parameter.Array instance="positions" bind="@points"/>
  </Task>
</Component>)xml");
    const ref_ptr<vyr::Component> scene = vyr::Component::load("gl.DotScene");
    ASSERT_NE(scene, nullptr);
    // The object keeps the task's name "draw", although the kernel's element is called "dots", and
    // it is a Kernel in place of the plain task.
    auto* kernel = dynamic_cast<Kernel*>(scene->getObject("draw"));
    ASSERT_NE(kernel, nullptr);
    EXPECT_NE(kernel->getShaderProgram(), 0U);
    EXPECT_EQ(kernel->getDevice(), Device::instance());
    EXPECT_EQ(kernel->getArrayParameter("positions")->getBuffer(), scene->getObject("points"));
    // The draw passes when it raises no error.
    kernel->execute();
}

TEST_F(KernelSearches, GoOnToTheTaskFileWithoutAKernelFile) {
    // There is no "gl/Plain.vyrKernel", so the same name leads to the file with the task ending,
    // even though the GL device was asked for.
    write("gl/Plain.vyrTask", "<Task name='plain'/>");
    const ref_ptr<vyr::Task> task = vyr::TaskManager::instance()->create("gl.Plain", Device::instance(), "");
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->getName().str(), "plain");
}

TEST_F(KernelSearches, RefuseAKernelWithoutADevice) {
    write("gl/Deviceless.vyrKernel", "<Kernel name='k' primitive='Points'/>");
    // A kernel for another device is skipped, as "forTheCpu" is above, but one that names none
    // stops the search with an error.
    EXPECT_THAT(failureOf([] { (void)vyr::TaskManager::instance()->create("gl.Deviceless", Device::instance(), ""); }),
                HasSubstr("Kernel must have a device"));
}

} // namespace
} // namespace vyrGL::test
