#include "Drawing.h"

#include <vyr/clock/Clock.h>
#include <vyr/object/Component.h>
#include <vyr/scheduler/Thread.h>
#include <vyr/task/Kernel.h>
#include <vyr/value/AbstractValue.h>
#include <vyrData/entity/EntityStorage.h>
#include <vyrGL/State.h>
#include <vyrIO/Environment.h>

#include <list>
#include <thread>

namespace vyrGL::test {
namespace {

/// Notes the thread that applies it, which is the one that draws.
class ThreadProbe : public State {
public:
    explicit ThreadProbe(std::thread::id& thread) : State("ThreadProbe"), m_thread(thread) {}
    void apply() override { m_thread = std::this_thread::get_id(); }

private:
    std::thread::id& m_thread;
};

/// The scene Drawing.Dots, whose CPU kernel "spread" moves its dots on eight threads, and a GL kernel that draws them
/// after it in every tick of the clock.
class StorageDrawingTest : public DrawingTest {
protected:
    StorageDrawingTest() : m_previousSearchList(searchList()) {
        searchList().push_front(VYR_TEST_PLUGINS);
        searchList().push_front(VYR_TEST_DRAWING);
        m_scene = vyr::Component::load("Drawing.Dots");
    }

    ~StorageDrawingTest() override {
        vyr::setNumThreads(1);
        searchList() = m_previousSearchList;
    }

    static std::list<vyr::VyrString>& searchList() {
        return vyrIO::Environment::instance()->getFilePath(vyrIO::Environment::PLUGIN).getFilePathList();
    }

    /// The pixels of the first `count` rows in that frame, as the kernel puts them.
    static std::set<Pixel> dots(std::size_t count, std::uint64_t frame) {
        std::set<Pixel> pixels;
        for (std::size_t row = 0; row < count; ++row)
            pixels.emplace(row % SIZE, (row / SIZE + frame) % SIZE);
        return pixels;
    }

    std::list<vyr::VyrString> m_previousSearchList;
    vyr::ref_ptr<vyr::Component> m_scene;
};

TEST_F(StorageDrawingTest, DrawsWhatACpuKernelWroteInTheSameTickAsTheStorageGrowsAndShrinks) {
    vyr::setNumThreads(8);
    ASSERT_NE(m_scene, nullptr);
    auto* storage = dynamic_cast<vyrData::EntityStorage*>(m_scene->getResource("dots"));
    auto* spread = dynamic_cast<vyr::Kernel*>(m_scene->getResource("spread"));
    auto* clock = dynamic_cast<vyr::Clock*>(m_scene->getResource("clock"));
    auto* count = dynamic_cast<vyr::AbstractValue*>(m_scene->getResource("count"));
    ASSERT_TRUE(storage && spread && clock && count);
    spread->setMinJobSize(16); // many ranges, so that all the threads take part

    const vyr::ref_ptr<Kernel> draw = load(kernelElement(
        "primitive='Points'", "Flat", "<Attribute name='position' type='Vec3' variableName='position'/>"));
    bind(*draw, "position", storage->getBuffer("position"));
    std::thread::id drawingThread;
    draw->addState(new ThreadProbe(drawingThread));
    EXPECT_EQ(draw->getTargetThread(), vyr::Thread::getMainThread());
    draw->addDependency(spread);
    clock->addFrameTask(draw);

    for (const std::size_t size : {1000, 3000, 200, 0, 64}) {
        SCOPED_TRACE(size);
        count->setExpression(std::to_string(size));
        for (int frame = 0; frame < 2; ++frame) {
            clear();
            clock->tick(true);
            ASSERT_EQ(litPixels(), dots(size, clock->getFrame()));
        }
        EXPECT_EQ(drawingThread, std::this_thread::get_id());
    }
    clock->removeFrameTask(draw);
}

} // namespace
} // namespace vyrGL::test
