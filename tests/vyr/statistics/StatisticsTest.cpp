/*
 * Checks the tree in which providers of statistics are registered, the data they report to it, and
 * the text it prints. A provider is known by its address and may name another as its context,
 * which becomes its parent; a context that is not registered itself is stood in for by an implicit
 * node. The tests write the shape of the tree as a short string and compare it after each change.
 * Warnings are captured too, as most wrong calls are logged and otherwise ignored.
 */
#include <vyr/statistics/TaskTimingReportHandle.h>

#include "support/Descriptions.h"
#include "support/LogCapture.h"
#include "support/Threads.h"

namespace vyr {
namespace {

using testing::HasSubstr;

/// A registry of its own, which no task has seen.
struct OwnStatistics : Statistics {
    ~OwnStatistics() override = default;
};

struct StatisticsTree : testing::Test {
    /// As in "Root(a(b) c)".
    static std::string shapeOf(const Statistics::ProviderHandle* node) {
        // An implicit node is written as a question mark. The check inside the loop makes each
        // call for the shape test the links back to the parents as well.
        std::string shape = node->isImplicit() ? "?" : node->getName();
        for (std::size_t i = 0; i < node->getNumChildren(); ++i) {
            EXPECT_EQ(node->getChild(i)->getParent(), node);
            shape += (i == 0 ? '(' : ' ') + shapeOf(node->getChild(i));
        }
        return node->getNumChildren() > 0 ? shape + ')' : shape;
    }

    std::string shape() const { return shapeOf(statistics.getRootProviderHandle()); }

    std::string report(bool includeTaskOnlyNodes) {
        std::ostringstream text;
        statistics.print(text, includeTaskOnlyNodes);
        return text.str();
    }

    OwnStatistics statistics;
    // Only the addresses of these are used, as keys for providers and contexts, and their values
    // do not matter.
    int a = 0, b = 0, c = 0, d = 0;
    test::LogCapture log{Notify::NOTIFY_WARNING};
};

TEST_F(StatisticsTree, HasImplicitNodesForAsLongAsTheyAreNeeded) {
    // The context b is not registered yet, so an implicit node holds its place.
    statistics.registerDataProvider(&a, "a", &b);
    EXPECT_EQ(shape(), "Root(?(a))");
    // The implicit node turns into b and keeps its child, and a new one appears above it for c.
    statistics.registerDataProvider(&b, VyrString("b"), &c);
    EXPECT_EQ(shape(), "Root(?(b(a)))");
    EXPECT_TRUE(statistics.registerTaskTimerProvider(&c, "c", nullptr)->isTaskNode());
    // Names need not be unique: this is a second provider called a, directly below c.
    statistics.registerDataProvider(&d, "a", &c);
    EXPECT_EQ(shape(), "Root(c(b(a) a))");
    EXPECT_EQ(statistics.getProviderHandles("a").back()->getOwner(), &d);

    // Removing b hands its child to its parent c. That is why c can then be moved below b without
    // closing a cycle, and why b is once more an implicit node.
    statistics.unregisterProvider(&b);
    statistics.setContext(&c, &b);
    statistics.setContext(&d, &c);
    EXPECT_EQ(shape(), "Root(?(c(a a)))");
    EXPECT_EQ(statistics.getProviderHandle(&c)->getChild("a")->getOwner(), &d);

    for (int* provider : {&c, &a})
        statistics.unregisterProvider(provider);
    // The last child leaves the implicit node of b, which must vanish with it.
    statistics.setContext(&d, nullptr);
    EXPECT_EQ(shape(), "Root(a)");
    EXPECT_EQ(statistics.getProviderHandle(&b), nullptr);
    EXPECT_EQ(log.take(), "");
}

TEST_F(StatisticsTree, IsLeftAloneByCallsThatMakeNoSense) {
    statistics.setEnable(true);
    statistics.registerDataProvider(&a, "a", &c);
    statistics.registerDataProvider(&b, "b", &a);
    statistics.report(&a, "x", 1.0);
    // The tree these start from is an implicit c above a above b, and since each call leaves it
    // alone, they all meet the same one. An implicit node counts as not registered when it is
    // moved or removed, but as a real ancestor when a cycle is looked for.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { statistics.registerDataProvider(nullptr, "n", &d); }, "Statistics: Trying to register a NULL provider."},
        {[&] { statistics.registerTaskTimerProvider(&d, nullptr, &a); }, "a provider with a NULL name."},
        {[&] { statistics.registerDataProvider(&a, "n", &d); }, "Doing nothing. Old name: 'a', new name: 'n'."},
        {[&] { statistics.registerDataProvider(&d, "d", &d); }, "cannot be the provider itself or one below it"},
        {[&] { statistics.registerTaskTimerProvider(&c, "c", &b); }, "cannot be the provider itself or one below it"},
        {[&] { statistics.setContext(&a, &b); }, "cannot be the provider itself or one below it"},
        {[&] { statistics.setContext(&c, &a); }, "a provider that hasn't been registered yet."},
        {[&] { statistics.unregisterProvider(&c); }, "a provider that isn't currently registered."},
        {[&] { statistics.report(&d, "x", 1.0); }, "hasn't been registered as a data provider yet."},
        {[&] { statistics.report(&a, "x", 1); },
         "Reporting data of type 'Int:32bit' to data point 'x, which has already received data of type 'Real:64bit'."},
        {[&] { (void)statistics.getData(&c, Path("a.z.x")); }, "Did not find node 'z'."},
    };
    for (const auto& [call, message] : cases) {
        call();
        EXPECT_THAT(log.take(), HasSubstr(message));
        EXPECT_EQ(shape(), "Root(?(a(b)))");
    }
    // The refused report of an Int has not changed the data point, whose type was fixed by the
    // first report.
    EXPECT_EQ(statistics.getData(&c, Path("a.x"))->toString(), "1");
    EXPECT_THAT(test::failureOf([&] { (void)statistics.getProviderHandles("z"); }), HasSubstr("no such providers"));

    const ref_ptr<Statistics::ProviderHandle> held = statistics.getProviderHandle(&b);
    // A reference from outside makes the removal throw, yet the node is gone from the tree
    // afterwards.
    EXPECT_THAT(test::failureOf([&] { statistics.unregisterProvider(&b); }), HasSubstr("still holding a reference"));
    EXPECT_EQ(shape(), "Root(?(a))");
}

TEST_F(StatisticsTree, SumsWhatAnyThreadReportsWhileItIsOn) {
    statistics.registerDataProvider(&a, "a", nullptr);
    // While the registry is off, a report is dropped and does not even create its data point.
    EXPECT_EQ(statistics.reportTiming(&a, "x", Timer()), nullptr);
    EXPECT_EQ(statistics.getData(&a, "x"), nullptr);

    statistics.setEnable(true);
    test::onLibraryThreads(4, [&](int) {
        for (int i = 0; i < 1000; ++i) {
            // The key is the address of the loop's own counter, so the threads do not collide. The
            // coming and going below an implicit b disturbs the tree while the others report to a.
            statistics.registerDataProvider(&i, "passing", &b);
            statistics.report(&a, "x", 0.5f);
            statistics.unregisterProvider(&i);
        }
    });
    VyrString sum;
    statistics.getData("a", "x", 0)->accumulatedToString(sum);
    // Four threads report 0.5 a thousand times each, which makes 2000. Halves are exact in binary,
    // so any difference would mean a lost report.
    EXPECT_EQ(sum, "2000");
    EXPECT_EQ(statistics.getData("a", "x", 1), nullptr);
    EXPECT_EQ(shape(), "Root(a)");
}

TEST_F(StatisticsTree, IsPrintedWithOrWithoutTheTasksThatHaveNothingElse) {
    statistics.setEnable(true);
    TaskTimingReportHandle* step = statistics.registerTaskTimerProvider(&a, "step", &d);
    TaskTimingReportHandle* solve = statistics.registerTaskTimerProvider(&b, "solve", nullptr);
    step->report(1, 0, 0);
    step->reportWallAndOverhead(2, 0.5);
    step->reportCostAndAdditionalOverhead(1.5, 0.25);
    // The last argument places the solver below the step, although it was registered without a
    // context.
    solve->reportWallAndOverhead(4, 0, &a);
    // Up to here there are only task nodes with timings, and these are left out unless asked for.
    EXPECT_EQ(report(false), "");

    statistics.registerDataProvider(&c, "contacts", nullptr);
    statistics.report(&c, "pairs", std::uint64_t(3));
    statistics.report(&c, "pairs", std::uint64_t(4));
    for (const auto& [name, time] : {std::pair("broad", 0.25), {"narrow", 8}, {"middle", 1}}) {
        // Reporting a timer first makes the point a timing, and the number that follows becomes
        // its latest value. Timings are printed with the largest first, not in the order of their
        // reports.
        statistics.reportTiming(&c, name, Timer());
        statistics.report(&c, name, time);
    }
    const std::string contacts = "  contacts\n"
                                 "  - Timings:\n"
                                 "    narrow: 8 (8)\n"
                                 "    middle: 1 (1)\n"
                                 "    broad: 0.25 (0.25)\n"
                                 "  - Data:\n"
                                 "    pairs: 4 (7)\n";
    EXPECT_EQ(report(false), "Root\n- Children:\n" + contacts);
    // Each line has the latest value and then the sum. Wall time was 1 and then 2, so 2 (3);
    // overhead was 0, 0.5 and 0.25, so 0.25 (0.75). Values that are zero, like the solver's
    // overhead, are not printed.
    EXPECT_EQ(report(true), "Root\n"
                            "- Children:\n"
                            "  <Implicit node>\n"
                            "  - Children:\n"
                            "    step\n"
                            "      Wall time: 2 (3)\n"
                            "      Overhead: 0.25 (0.75)\n"
                            "      Compute cost: 1.5 (1.5)\n"
                            "    - Children:\n"
                            "      solve\n"
                            "        Wall time: 4 (4)\n" +
                                contacts);

    // With data besides its timings the solver is printed even in the short report, along with the
    // nodes above it. Clearing sets the numbers to zero but keeps the data points.
    statistics.report(&b, "rows", 9);
    statistics.clear();
    EXPECT_THAT(report(false),
                testing::AllOf(HasSubstr("      solve\n      - Data:\n"), HasSubstr("  WallTime: 0 (0)\n"),
                               HasSubstr("  rows: 0 (0)\n"), testing::Not(HasSubstr("Wall time"))));
}

} // namespace
} // namespace vyr
