/*
 * Checks the worker threads themselves: how many there are, when they sleep, how they share work,
 * and what they do when the process ends. Most tests set a number of threads and send one callback
 * to each of them through a thread task. Settings that would outlast a test, such as processor
 * affinity, are tried in a process of their own. The rest covers the scratch memory that tasks use
 * for short-lived containers, and the log that collects messages per thread until it is flushed.
 */
#include <vyr/SystemInformation.h>
#include <vyr/task/ThreadTask.h>

#include "support/Allocations.h"
#include "support/ChildProcess.h"
#include "support/Descriptions.h"
#include "support/LogCapture.h"
#include "support/Scheduling.h"

#include <filesystem>
#include <fstream>
#include <numeric>
#include <thread>

#include <sched.h>
#include <unistd.h>

namespace vyr {
namespace {

using test::failureOf;
using testing::HasSubstr;

using Threads = test::SchedulerTest;

// Asking for the largest possible number of threads makes the work run once on each thread that
// there is. The reference keeps the task alive until execute() returns.
void onEachThread(const Callback& work) {
    ref_ptr(new ThreadTask(work, VYR_MAX_NUM_THREADS))->execute();
}

/// Whether all the threads but the calling one come to be asleep together, within some seconds.
bool othersFallAsleep(const std::vector<pid_t>& threads) {
    // The state letter follows the thread's name, which stands in parentheses and may contain some
    // itself, hence the search from the end. S means sleeping; the caller is awake by necessity
    // and counts as asleep.
    const auto isAsleep = [](pid_t thread) {
        std::string status;
        std::getline(std::ifstream("/proc/self/task/" + std::to_string(thread) + "/stat"), status);
        return thread == gettid() || status.substr(status.rfind(')')).starts_with(") S");
    };
    // A thread can doze for a moment between two pieces of work, so ten looks in a row, a
    // millisecond apart, must find all of them asleep. One that is awake sets the count back to 0.
    for (int attempt = 0, numInARow = 0; attempt < 5000; ++attempt) {
        numInARow = std::all_of(threads.begin(), threads.end(), isAsleep) ? numInARow + 1 : 0;
        if (numInARow == 10)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST_F(Threads, ComeAndGoBetweenRuns) {
    test::LogCapture log(Notify::NOTIFY_WARNING);
    EXPECT_EQ(getNumThreads(), 1u);
    setNumThreads(-1);
    EXPECT_EQ(getNumThreads(), SystemInformation::instance()->getNumCpu());

    for (const int count : {5, 2, 9, 1, 3}) {
        setNumThreads(count);
        std::atomic<int> sum = 0;
        onEachThread([&] { sum += 1 << ThreadState::current().id; });
        // Thread n adds 2 to the power n. With five threads the sum is 31, which five such numbers
        // only reach if each id from 0 to 4 occurs once.
        EXPECT_EQ(sum, (1 << count) - 1);
        EXPECT_EQ(Thread::getThread(count), nullptr);
    }

    setNumThreads(0);
    // Zero threads give a warning, whereas too many, or a change from inside a task, throw. None
    // of the three may alter the count, which is still the 3 that the loop ended with.
    EXPECT_EQ(log.take(), "Must have at least one thread\n");
    EXPECT_THAT(failureOf([] { setNumThreads(1025); }), HasSubstr("Max num threads (1024) exceeded!"));
    EXPECT_THAT(failureOf([] { onEachThread([] { setNumThreads(1); }); }), HasSubstr("while a task is running"));
    EXPECT_EQ(getNumThreads(), 3u);
    Thread::shutdown();
    EXPECT_EQ(getNumThreads(), 1u);
}

TEST_F(Threads, SleepWhenIdleAndWhileOneLongJobRuns) {
    useThreads(4);
    std::vector<pid_t> threads(4);
    // Each thread writes only the element of its own id, so no lock is needed.
    onEachThread([&] { threads[Thread::getCurrentThread()->getId()] = gettid(); });
    EXPECT_TRUE(othersFallAsleep(threads));

    // The long job runs once on the main thread and once on a worker. In the second case the main
    // thread, which waits for the task, must fall asleep as well.
    for (const std::size_t index : {0, 2}) {
        const ref_ptr<Task> task = new Task("long", [&] { EXPECT_TRUE(othersFallAsleep(threads)); });
        task->setTargetThread(Thread::getThread(index));
        task->execute();
    }
}

TEST_F(Threads, ShareOutWorkThatIsOverTheBudget) {
    useThreads(4);
    std::atomic<int> numStarted = 0;
    // A job does not return until four have started, so the task can only finish if four threads
    // hold one job each. A thread that kept two of them would block the run.
    const Job meeting(
        [&] {
            ++numStarted;
            spinUntil([&] { return numStarted == 4; });
        },
        500);
    std::vector<Job> jobs(4, meeting);
    const ref_ptr<Task> task = new Task("task");
    for (Job& job : jobs)
        task->addJob(&job);

    Thread::getMainThread()->resetOverheadTime();
    for (int run = 0; run < 20; ++run) {
        numStarted = 0;
        // The pause grows from 0 to 190 microseconds, so that the next run finds the workers at
        // different stages of going idle.
        std::this_thread::sleep_for(std::chrono::microseconds(10 * run));
        task->execute();
    }
    EXPECT_GT(Thread::getMainThread()->getOverheadTime(), 0);
}

TEST_F(Threads, StayOnTheProcessorsThatTheProcessWasGiven) {
    // The affinity mask would stay with the process and slow down whatever ran after it, so it is
    // set in a fresh one. It has to be set before the threads are made, since new threads inherit
    // it.
    test::inFreshProcess([] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
        setNumThreads(3);
        onEachThread([] {
            cpu_set_t own;
            sched_getaffinity(0, sizeof(own), &own);
            EXPECT_EQ(CPU_COUNT(&own), 1);
        });
    });
}

TEST_F(Threads, DoNotKeepTheProcessFromExiting) {
    test::inFreshProcess(
        [this] {
            // The process is left to end with its eight threads still there, and must do so
            // without a hang or any output.
            setNumThreads(8);
            root()->addObject(group({traced("a"), traced("b")}, true));
            dynamic_cast<Task&>(*root()->getResource("group")).execute();
        },
        testing::IsEmpty());

    const auto exitInAJob = [] {
        setNumThreads(3);
        // Here the exit comes from the middle of a job, on the main thread, while a task is
        // running and the workers are alive.
        onEachThread([] { Thread::isMainThread() ? std::exit(3) : void(); });
    };
    EXPECT_EXIT(exitInAJob(), testing::ExitedWithCode(3), "");
}

TEST(ScratchPad, IsAStackThatGrowsByHalf) {
    ScratchPad pad;
    pad.registerContainer();
    auto* first = static_cast<char*>(pad.allocate(100, 1));
    // A request for 100 bytes gets half as much again, 150. The next block starts at 112, the
    // first multiple of 16 from 100 on.
    EXPECT_EQ(pad.capacity(), 150u);
    void* second = pad.allocate(10, 16);
    EXPECT_EQ(second, first + 112);

    // The first block is not on top of the stack, so freeing it gives nothing back. Freeing the
    // second one does, and the next block therefore starts at 112 again, not at 0.
    pad.deallocate(first, 100);
    pad.deallocate(second, 10);
    EXPECT_EQ(pad.allocate(1, 1), second);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pad.allocate(80, 256)) % 256, 0u);
    // Once more half is added: 150 + 80 is 230, and with its half 345. Aligning to 256 may need
    // some more.
    EXPECT_GE(pad.capacity(), 345u);

    pad.unregisterContainer();
    // With its last container gone the pad is empty, so a block of its full size must fit without
    // growth.
    const std::size_t capacity = pad.capacity();
    (void)pad.allocate(capacity, 1);
    EXPECT_EQ(pad.capacity(), capacity);
}

TEST_F(Threads, KeepScratchContainersWholeWhileTheirPadsGrow) {
    useThreads(4);
    const auto fill = [] {
        Vector<std::string, ScratchPadAllocator> words(1, "short");
        // This reference points into the first container and must stay valid while the two others
        // make the pad grow, so growth may not move what is already there.
        const std::string& early = words.front();
        Vector<char, ScratchPadAllocator> letters;
        Vector<Vec3, ScratchPadAllocator> points;
        for (int i = 0; i < 5000; ++i) {
            letters.push_back(early[i % 5]);
            points.push_back(Vec3(i, 0, 0));
        }
        const auto copy = points;
        EXPECT_EQ(early, "short");
        // The letters repeat the five of "short", so one in five of the 5000 is an h. The numbers
        // from 0 to 4999 add up to 4999 * 2500.
        EXPECT_EQ(std::count(letters.begin(), letters.end(), 'h'), 1000);
        EXPECT_EQ(std::accumulate(copy.begin(), copy.end(), Vec3()).x(), 4999 * 2500);
    };
    const ref_ptr<Task> task = new ThreadTask(fill, 4);
    task->execute();
    // The first run has brought the pads to their full size, and they keep it, so the second needs
    // no new memory.
    EXPECT_EQ(test::countAllocations([&] { task->execute(); }), 0u);
}

TEST(ThreadLog, PrintsAtOnceOrMergesTheNewestIntoAFile) {
    const test::TempFolder folder;
    test::inFreshProcess(
        [&] {
            test::StreamCapture output(std::cout);
            // The newline in the format is removed with a notice and one is added at the end, so
            // what is printed is "[0] x=5" and a newline, 8 characters.
            EXPECT_EQ(Thread::log("x=%d\n", 5), 8);
            Thread::flushLogs();
            EXPECT_EQ(output.take(), "[0] x=5\n");
            EXPECT_FALSE(std::filesystem::exists("thread_log.txt"));

            Thread::immediateLogging = false;
            setNumThreads(2);
            std::string expected;
            // Of the 12000 messages the newest 10000 are kept, so those before 2000 are missing
            // from the file. Every hundredth comes from thread 1, and number 5000 is 3 MiB long,
            // which tries both the merging by order and a message of unusual size.
            for (int i = 0; i < 12000; ++i) {
                const std::string text = i == 5000 ? std::string(3 << 20, 'x') : std::to_string(i);
                const ref_ptr<Task> task = new Task("log", [&] { Thread::log("%s", text.c_str()); });
                const int id = i % 100 == 0;
                task->setTargetThread(Thread::getThread(id));
                task->execute();
                expected += i < 2000 ? "" : '[' + std::to_string(id) + "] " + text + '\n';
            }
            Thread::flushLogs();
            EXPECT_EQ(output.take(), "Wrote 10000 messages to thread_log.txt\n");
            // Compared as a plain truth value, so that a failure does not print megabytes of text.
            EXPECT_TRUE(folder.read("thread_log.txt") == expected);
        },
        testing::Eq("ThreadLog: Removing trailing newlines from format x=%d\n"));

    // Aborting must write out the messages still held in memory. The file then has only this one,
    // so the earlier contents are replaced.
    EXPECT_DEATH((Thread::immediateLogging = false, Thread::log("last words"), vyr::abort()), "");
    EXPECT_EQ(folder.read("thread_log.txt"), "[0] last words\n");
}

} // namespace
} // namespace vyr
