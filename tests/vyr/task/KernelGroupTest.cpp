#include <vyr/task/KernelGroup.h>
#include <vyr/task/UnresolvedTask.h>

#include "support/Scheduling.h"

namespace vyr {
namespace {

class KernelGroupTest : public test::SchedulerTest {
protected:
    /// Notes its name when it is driven, "~" and its name when it is waited for, and a "!" when the job graph runs it.
    class DrivenKernel : public Task {
    public:
        DrivenKernel(const char* name, KernelGroupTest& test)
            : Task(name, [&test] { test.note("!"); }), m_test(test), m_name(name) {}

        void preDispatch() override { m_test.note(m_name); }
        void wait() override {
            m_test.note("~");
            m_test.note(m_name);
        }

    private:
        KernelGroupTest& m_test;
        const char* m_name;
    };
};

TEST_F(KernelGroupTest, DrivesItsChainInOrderOutsideTheJobGraph) {
    const ref_ptr<KernelGroup> group = new KernelGroup("group");
    Task* first = new DrivenKernel("a", *this);
    Task* second = new DrivenKernel("b", *this);
    Task* third = new DrivenKernel("c", *this);
    group->addSubtask(first);
    group->addSubtask(third);
    group->addSubtaskBefore(second, third);
    EXPECT_EQ(group->getPostJob()->getNumDependencies(), 1U);

    for (const int numThreads : {ALONE, 1, 4}) {
        useThreads(numThreads);
        for (int run = 0; run < 3; ++run)
            EXPECT_EQ(traceOf(group), "abc~c");
    }
    group->removeAllSubtasks();
    EXPECT_EQ(traceOf(group), "");
}

TEST_F(KernelGroupTest, DoesNotStartAtAPlaceholder) {
    // Until the kernel that takes its place arrives, there is nothing to drive.
    const ref_ptr<KernelGroup> group = new KernelGroup("group");
    group->addSubtask(new UnresolvedTask("later", nullptr, "Nowhere.ToBeFound", "", {}));
    EXPECT_EQ(traceOf(group), "");
}

TEST_F(KernelGroupTest, WithoutSubtasksDoesNothing) {
    const ref_ptr<KernelGroup> group = new KernelGroup("group");
    const ref_ptr<Task> outer = this->group({traced("x"), group.get(), traced("y")});
    EXPECT_EQ(traceOf(outer), "xy");
}

} // namespace
} // namespace vyr
