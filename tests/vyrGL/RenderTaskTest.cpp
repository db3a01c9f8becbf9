/*
 * Loads a small scene of tasks from files written to a temporary folder, and checks which of them
 * become real tasks and which become dummies. The fixture puts that folder at the head of the
 * plugin search list, so that loading by name finds its files. One test loads the scene with the
 * GL context current, the other with none, and both look at the devices of the tasks and at the
 * log.
 */
#include "GlContext.h"

#include <vyr/Init.h>
#include <vyr/device/CpuDevice.h>
#include <vyr/object/Component.h>
#include <vyr/task/Task.h>
#include <vyr/task/UnresolvedTask.h>
#include <vyrGL/Device.h>
#include <vyrIO/Environment.h>

#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>

#include <list>

namespace vyrGL::test {
namespace {

using testing::HasSubstr;
using testing::Not;
using vyr::ref_ptr;
using vyr::Task;

// Returns a reference to the list of the shared environment, so a change made through it lasts
// until it is undone.
std::list<vyr::VyrString>& searchList() {
    return vyrIO::Environment::instance()->getFilePath(vyrIO::Environment::PLUGIN).getFilePathList();
}

/// One scene of rendering tasks, whose files lie in a temporary folder that is searched first.
class RenderTasks : public GlTest {
protected:
    // The comma makes vyrCore::init() run before the list is read. The list is copied here, before
    // the body adds the folder.
    RenderTasks() : m_previousSearchList((vyrCore::init(), searchList())) {
        searchList().push_front(m_folder.path() + "/plugins");
        m_folder.write("plugins/GlTasks/RenderOverlay.vyrTask", "<Task name='overlay'/>");
        m_folder.write("plugins/GlTasks/Blit.vyrTask", "<Task name='blit'/>");
        m_folder.write("plugins/GlTasks/Scene.vyrComponent", R"(
            <Component name='Scene'>
                <Task name='RenderScene'/>
                <Task name='draw' source='GlTasks.RenderOverlay'/>
                <Task name='blit' source='GlTasks.Blit' device='OpenGL'/>
            </Component>)");
    }
    // This body runs before the members are destroyed, so the list stops naming the folder before
    // m_folder goes away.
    ~RenderTasks() override { searchList() = m_previousSearchList; }

    // ASSERT_NE needs a function that returns void, so a failure is only noted here and the caller
    // has to test the pointer.
    static ref_ptr<vyr::Component> loadScene() {
        ref_ptr<vyr::Component> scene = vyr::Component::load("GlTasks.Scene");
        EXPECT_NE(scene, nullptr);
        return scene;
    }

    static Task* taskAt(vyr::Component* scene, const char* name) {
        auto* task = dynamic_cast<Task*>(scene->getObject(name));
        EXPECT_NE(task, nullptr) << name;
        // For a null task the cast gives null too, so a missing task is reported once.
        EXPECT_EQ(dynamic_cast<vyr::UnresolvedTask*>(task), nullptr) << name;
        return task;
    }

private:
    vyr::test::TempFolder m_folder;
    std::list<vyr::VyrString> m_previousSearchList;
};

TEST_F(RenderTasks, AreRealOnTheGlDeviceWithAContext) {
    vyr::test::LogCapture log;
    const ref_ptr<vyr::Component> scene = loadScene();
    ASSERT_NE(scene, nullptr);
    Task* plain = taskAt(scene, "RenderScene");
    Task* draw = taskAt(scene, "draw");
    Task* blit = taskAt(scene, "blit");
    ASSERT_TRUE(plain && draw && blit);
    EXPECT_EQ(plain->getDevice(), vyr::CpuDevice::instance()) << "a plain task keeps the device it was loaded for";
    EXPECT_EQ(draw->getDevice(), Device::instance()) << "a source that renders is for the GL device";
    EXPECT_EQ(blit->getDevice(), Device::instance()) << "as the element says";

    // The log is read after both loading and running, so a dummy would show up at either step.
    for (Task* task : {plain, draw, blit})
        task->execute();
    EXPECT_THAT(log.take(), Not(HasSubstr("dummy task")));
}

TEST_F(RenderTasks, AreDummiesWithoutAContext) {
    vyr::test::LogCapture log;
    // Has to come before the scene is loaded. The context is current again when the test body
    // ends, in time for the glGetError() in TearDown().
    WithoutContext none;
    const ref_ptr<vyr::Component> scene = loadScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getObject("RenderScene"), nullptr);
    EXPECT_EQ(scene->getObject("draw"), nullptr);
    // A dummy goes by the path of its source if it has one, as "draw" does, and otherwise by its
    // own name.
    Task* plain = taskAt(scene, "Dummy task: RenderScene");
    Task* draw = taskAt(scene, "Dummy task: GlTasks.RenderOverlay");
    ASSERT_TRUE(plain && draw);
    EXPECT_THAT(log.take(), HasSubstr("Creating dummy task for path GlTasks.RenderOverlay"));

    draw->execute();
    EXPECT_THAT(log.take(), HasSubstr("Starting dummy task " + draw->fullPath()));
    // Only what renders by its name becomes a dummy; a task for the device is what its file makes.
    EXPECT_EQ(taskAt(scene, "blit")->getDevice(), Device::instance());
}

} // namespace
} // namespace vyrGL::test
