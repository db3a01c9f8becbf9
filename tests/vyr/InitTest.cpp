/*
 * Checks the start-up of the library: what is queued, in which order it runs, and what happens on
 * a second, failed or late init(). Registrators put callbacks with priorities into a global queue,
 * and vyrCore::init() works through it once per process. That is why each test runs its body
 * through inFreshProcess. Test callbacks leave marks in a trace that shows their order.
 */
#include <vyr/Init.h>
#include <vyr/Initializer.h>
#include <vyr/Timer.h>

#include "support/ChildProcess.h"
#include "support/LogCapture.h"

#include <limits>
#include <set>
#include <stdexcept>

namespace vyr {
namespace {

using test::inFreshProcess;

// The registrator is gone when this returns, but the callback stays queued and writes to `trace`,
// which must therefore outlive init().
void queue(std::string& trace, char mark, std::int64_t priority) {
    const InitializerRegistrator registrator([&trace, mark] { trace += mark; }, priority);
}

TEST(Init, RunsInitializersOnceByPriorityThenByArrival) {
    inFreshProcess(
        [] {
            std::string trace;
            std::string equals;
            queue(trace, '-', -3);
            for (char mark = 'a'; mark <= 'z'; ++mark) {
                queue(trace, mark, 5);
                equals += mark;
            }
            // 2^32 + 1 is cut to 32 bits and counts as 1, so '1' runs after '2' and before '-'.
            queue(trace, '1', 4294967297);
            queue(trace, '!', 2147483647);
            // What is queued while the initializers run comes after all that were there before:
            // the '+' marks follow even '-', despite their priority of 100.
            const InitializerRegistrator loadsAPlugin(
                [&] {
                    for (int i = 0; i < 100; ++i)
                        queue(trace, '+', 100);
                    trace += '2';
                },
                2);
            vyrCore::init();
            const std::string expected = "!" + equals + "21-" + std::string(100, '+');
            EXPECT_EQ(trace, expected);
            EXPECT_EQ(s_vyr_initializers, nullptr);

            // A second init() runs nothing, not even what was queued since, but it does set a new
            // start tick.
            const std::uint64_t firstStart = getStartTick();
            queue(trace, '?', 0);
            vyrCore::init();
            EXPECT_EQ(trace, expected);
            EXPECT_GT(getStartTick(), firstStart);
        },
        testing::IsEmpty());
}

TEST(Init, LogsItsStepsAndFlushesDenormals) {
    inFreshProcess([] {
        test::LogCapture log;
        // Counted beforehand, because init() leaves the queue pointer null.
        const std::string count = std::to_string(s_vyr_initializers->size());
        vyrCore::init();
        EXPECT_THAT(log.take(),
                    testing::AllOf(testing::StartsWith("vyrCore(): Executing #" + count + " initializers" +
                                                       "vyrCore(): [0] Executing: src/vyr/Timer.cpp\n"),
                                   testing::EndsWith("vyrCore(): Done Executing #" + count + " initializers. \n")));

        // Volatile keeps the compiler from working this out by itself under ordinary rules. Half
        // the smallest normal double is a denormal; unless it is flushed to zero, times four it
        // would give twice the smallest one.
        const volatile double smallest = std::numeric_limits<double>::min();
        const volatile double half = smallest / 2;
        EXPECT_EQ(half * 4, 0.0);
    });
}

TEST(Init, TheLibraryQueuesItsOwnStartUp) {
    inFreshProcess([] {
        // A multiset ignores the order of registration but still counts equal entries, such as the
        // unnamed ones.
        std::multiset<std::pair<std::int32_t, std::string>> queued;
        for (const Initializer& initializer : *s_vyr_initializers)
            queued.emplace(initializer.priority, initializer.name ? initializer.name : "");

        std::multiset<std::pair<std::int32_t, std::string>> expected = {{2000, "src/vyr/Timer.cpp"},
                                                                        {1000, "src/vyrData/entity/EntityModel.cpp"},
                                                                        {100, "src/vyr/scheduler/Thread.cpp"},
                                                                        {0, "src/vyr/object/SystemRoot.cpp"},
                                                                        {0, "src/vyrData/ShareHandle.cpp"}};
        // Unnamed: the flushing of denormals, and the class models of 29 classes, which init() builds before anything
        // is loaded.
        for (int i = 0; i < 30; ++i)
            expected.emplace(0, "");
        EXPECT_EQ(queued, expected);
    });
}

TEST(Init, AFailedInitializerEndsStartUpForGood) {
    inFreshProcess([] {
        std::string trace;
        queue(trace, 'a', 2);
        // An empty callback throws when called. It sits between 'a' and 'b', so 'b' is never
        // reached.
        const InitializerRegistrator empty(Callback(), 1);
        queue(trace, 'b', 0);
        EXPECT_THROW(vyrCore::init(), boost::bad_function_call);
        // The second call neither throws again nor resumes with 'b'.
        vyrCore::init();
        EXPECT_EQ(trace, "a");
    });
}

TEST(Init, OnlyWarnsAfterShutdown) {
    inFreshProcess(
        [] {
            vyrCore::shutdown();
            vyrCore::init();
            EXPECT_FALSE(s_vyr_initialized);
            // The start tick is still 0, so init() turned back before setting it.
            EXPECT_EQ(getStartTick(), 0u);
        },
        testing::Eq("vyrCore::init() called after vyrCore::shutdown(), any further usage of the Vyr API is considered "
                    "undefined behavior!\n"));
}

} // namespace
} // namespace vyr
