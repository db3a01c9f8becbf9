/*
 * Sends messages through a router and compares the text that reaches its console, an added stream
 * and its log. The fixture gives each test a router of its own, with string streams for the first
 * two and a callback that gathers the log in s_log. The macro tests go through the library's
 * shared logger instead, and read it back with a LogCapture. Several expected texts join the
 * output of more than one round, so the order of calls within a test matters.
 */
#include <vyr/Logger.h>
#include <vyr/SingletonManager.h>

#include "support/CommaLocale.h"
#include "support/LogCapture.h"
#include "support/Threads.h"

#include <gmock/gmock.h>

#include <iomanip>
#include <map>
#include <stdexcept>

namespace vyr {
namespace {

using enum Notify::NotifyLevel;

/// A router of its own, whose console and log can be read back.
class NotifyTest : public testing::Test {
protected:
    NotifyTest() {
        notify.setNotifyLevel(NOTIFY_WARNING);
        notify.logStream().setCallback([](const char* text, unsigned length) { s_log.append(text, length); });
        notify.logStream().setOutputMode(LogStream::TO_CALLBACK);
        // The string is static so that the callback can reach it without a capture, and it
        // therefore has to be emptied for each test.
        s_log.clear();
    }

    // Unregistering also deletes the router. It happens in the destructor's body, before the
    // members console and stream, to which the router writes, are destroyed.
    ~NotifyTest() override { SingletonManager::instance()->unregisterSingleton(&notify); }

    void logAtEveryLevel() {
        notify.debug("d");
        notify.info("i");
        notify.warning("w");
        notify.error("e");
    }

    static inline std::string s_log;
    std::ostringstream console;
    std::ostringstream stream;
    // Declared after console because it is constructed with it, and members are initialised in the
    // order of their declaration.
    Notify& notify = *new Notify(console);
};

TEST_F(NotifyTest, RoutesByLevel) {
    notify.addStream(&stream, NOTIFY_DEBUG);
    // Adding a stream again changes its level and does not make it receive messages twice: the
    // first round leaves just "e" in it.
    notify.addStream(&stream, NOTIFY_ERROR);
    logAtEveryLevel();

    notify.setNotifyLevel(NOTIFY_DEBUG);
    notify.setLogNotifyLevel(NOTIFY_WARNING);
    EXPECT_TRUE(notify.setStreamNotifyLevel(&stream, NOTIFY_INFO));
    logAtEveryLevel();

    EXPECT_TRUE(notify.removeStream(&stream));
    EXPECT_FALSE(notify.removeStream(&stream));
    EXPECT_FALSE(notify.setStreamNotifyLevel(&stream, NOTIFY_DEBUG));
    notify.error("!");

    // At the warning level the console takes "we", at the debug level "diwe", and then "!". The
    // log starts with "diwe" and, once limited to warnings, adds "we" and "!".
    EXPECT_EQ(console.str(), "wediwe!");
    EXPECT_EQ(stream.str(), "eiwe");
    EXPECT_EQ(s_log, "diwewe!");
}

TEST_F(NotifyTest, ThrowsErrorsAndStartsAfresh) {
    for (const bool byBreakFlag : {false, true}) {
        notify.setThrowOnError(!byBreakFlag);
        notify.setBreakOnError(byBreakFlag);
        EXPECT_THAT([&] { notify.error("file", 1, "function", "bad\n"); },
                    testing::ThrowsMessage<std::runtime_error>(testing::StrEq("bad\n")));
        notify.debug("calm ");
    }
    // An error that is thrown reaches the log but not the console, and "calm " is below the
    // console's level. Its text does not stay behind either, or "calm " would have "bad" before
    // it.
    EXPECT_EQ(console.str(), "");
    EXPECT_EQ(s_log, "bad\ncalm bad\ncalm ");
}

TEST_F(NotifyTest, ComposesPieceByPiece) {
    EXPECT_EQ(notify.setDebugStrings(NOTIFY_WARNING, "file", 0, "function"), "");
    // A line number of 0 is stored as -1.
    EXPECT_EQ(ThreadState::current().notifyData->line, -1);
    // The operands of << are evaluated from left to right, so clearString() discards just
    // "dropped" and end() sends what follows it.
    notify << "dropped" << notify.clearString() << std::setw(3) << 7 << VyrString(" rows") << std::endl << notify.end();
    // logOnly() holds until the next end(), so "secret " misses the console while "open" reaches
    // it. The cast shows that this also works through a plain std::ostream.
    static_cast<std::ostream&>(notify) << notify.logOnly() << "secret " << notify.end() << "open" << notify.end();
    EXPECT_EQ(console.str(), "  7 rows\nopen");
    EXPECT_EQ(s_log, "  7 rows\nsecret open");
}

TEST_F(NotifyTest, APushedSelectionLastsForOneMessage) {
    notify.setOutputMode(NOTIFY_INFO);
    EXPECT_FALSE(notify.popPrintSelection());
    // The pushed selection replaces the current one, so 2 is no longer set, and end() brings the
    // old one back.
    notify << notify.push()(1 | 8);
    EXPECT_TRUE(notify.getPrintSelection().isSet(8));
    EXPECT_FALSE(notify.getPrintSelection().isSet(2));

    notify << notify.end();
    EXPECT_TRUE(notify.getPrintSelection().isSet(2));
    EXPECT_FALSE(notify.getPrintSelection().isSet(8));
    EXPECT_TRUE(notify.getPrintSelection(NOTIFY_ERROR).isSet(4));
}

TEST_F(NotifyTest, LevelsWithoutANameAreRoutedByTheirNumber) {
    notify.setThrowOnError(true);
    // None of these numbers throws, although errors are set to throw. The first three lie above
    // the warning level and reach the console, while -1 lies below it and is missing there.
    for (const int level : {7, 8, 1000000, -1}) {
        notify.setDebugStrings(static_cast<Notify::NotifyLevel>(level), nullptr, 0, nullptr);
        notify << notify.push() << level << ' ' << notify.end();
    }
    EXPECT_EQ(console.str(), "7 8 1000000 ");
}

TEST_F(NotifyTest, TheLogStreamGoesOnAfterAFailure) {
    EXPECT_FALSE(notify.openLog("/no/such/folder/log"));
    EXPECT_FALSE(notify.logStream().isActive(LogStream::TO_FILE));
    const auto collect = notify.logStream().getCallback();
    // The exception from the callback must not escape from info(), nor may "lost" be kept and
    // written with the next message.
    notify.logStream().setCallback([](const char*, unsigned) { throw std::runtime_error("full"); });
    notify.info("lost");
    notify.logStream().setCallback(collect);
    notify.info("heard");
    EXPECT_EQ(s_log, "heard");
}

TEST(LogMacros, WriteWholeLinesInTheCLocale) {
    test::LogCapture log;
    const test::CommaLocale locale;
    const auto logsItself = [] {
        VYR_DEBUG() << "inner\n";
        return 1234.5;
    };
    // "outer " is already written when logsItself() runs, so one message begins and ends inside
    // another on the same thread. The inner one comes out first and whole. A missing line end is
    // added, and one that is there is not doubled.
    VYR_DEBUG() << "outer " << logsItself();
    EXPECT_EQ(log.take(), "inner\nouter 1234.5\n");

    // The text is logged before the exception leaves the statement, which is why "thrown" is in
    // the log below.
    EXPECT_THROW(VYR_ERROR() << "thrown", std::runtime_error);
    const test::ErrorsDoNotThrow runOn;
    VYR_ERROR() << "routed";
    EXPECT_EQ(log.take(), "thrown\nrouted\n");
}

TEST(LogMacros, LinesFromManyThreadsStayWhole) {
    test::LogCapture log;
    Notify& notify = *Logger::instance()->getNotify();
    test::onLibraryThreads(4, [&](int index) {
        EXPECT_EQ(notify.getNotifyLevel(), NOTIFY_INFO);
        // The client is joined when the lambda ends, so its lines are complete before the log is
        // taken.
        const std::jthread client([index] {
            for (int i = 0; i < 200; ++i)
                VYR_DEBUG() << "client " << index;
        });
        for (int i = 0; i < 200; ++i) {
            notify.setDebugStrings(NOTIFY_DEBUG, "", -1, "");
            notify << "worker " << index << std::endl << notify.end();
        }
    });

    std::map<std::string, int> counts;
    std::istringstream lines(log.take());
    for (std::string line; std::getline(lines, line);)
        ++counts[line];
    // Four workers and four clients give eight different lines, 200 of each. Mixed lines would add
    // keys or lower a count.
    EXPECT_EQ(counts.size(), 8u);
    EXPECT_THAT(counts, testing::Each(testing::Pair(testing::MatchesRegex("(client|worker) [0-3]"), 200)));
}

} // namespace
} // namespace vyr
