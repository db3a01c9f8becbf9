/*
 * Checks where log messages go and in what form, from the environment variables down to the stream
 * that writes them. The logger takes its settings from the environment, so each case sets its
 * variables inside a fresh process before it logs, and the parent compares the console output.
 * Tests that write log files make a TempFolder the current folder first and read the files from
 * there.
 */
#include <vyr/Logger.h>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>

namespace vyr {
namespace {

using testing::Eq;
using testing::MatchesRegex;
using Variables = std::map<std::string, std::string>;

// Starts each line in a log file; console lines go without it.
const std::string TIME = "[0-9]{2}:[0-9]{2}:[0-9]{2}: ";

void set(const Variables& variables) {
    for (const auto& [name, value] : variables)
        setenv(name.c_str(), value.c_str(), true);
}

void expectOnConsole(const Variables& variables, const testing::Matcher<const std::string&>& expected) {
    test::inFreshProcess(
        [&] {
            set(variables);
            VYR_DEBUG() << "d";
            VYR_INFO() << "i";
            VYR_WARNING() << "w";
        },
        expected);
}

TEST(Logger, TakesTheConsoleLevelFromTheEnvironment) {
    expectOnConsole({}, "w\n");
    // Levels count up from debug at 0. More debug output may follow these three lines, so only the
    // start is compared.
    expectOnConsole({{"VYR_OUTPUT_LEVEL", "0"}}, testing::StartsWith("d\ni\nw\n"));
    expectOnConsole({{"VYR_OUTPUT_LEVEL", "3"}}, "");
    // Numbers outside the range, such as 7 and -1, give the default level, which shows warnings.
    expectOnConsole({{"VYR_OUTPUT_LEVEL", "7"}}, "w\n");
    expectOnConsole({{"VYR_OUTPUT_LEVEL", "-1"}}, "w\n");
}

TEST(Logger, ThrowsErrorsUnlessTheEnvironmentSaysNot) {
    const std::string thrown = "About to throw exception with message \ne\n\ncaught";
    // "yes" turns throwing off just as "0" does, while VYR_BREAK_ON_ERROR brings it back even
    // against "0".
    const std::pair<Variables, std::string> cases[] = {
        {{}, thrown},
        {{{"VYR_THROW_ON_ERROR", "0"}}, "e"},
        {{{"VYR_THROW_ON_ERROR", "yes"}}, "e"},
        {{{"VYR_THROW_ON_ERROR", "0"}, {"VYR_BREAK_ON_ERROR", "1"}}, thrown},
    };
    for (const auto& c : cases) {
        test::inFreshProcess(
            [&] {
                set(c.first);
                try {
                    Logger::instance()->error("e");
                } catch (const std::runtime_error&) {
                    std::cerr << "caught";
                }
            },
            Eq(c.second));
    }
}

TEST(Logger, NumbersTheLogPastEveryNameThatIsTaken) {
    const test::TempFolder folder;
    // Skipped in a folder that is already prepared, because create_symlink throws if log.0002
    // exists.
    if (!std::filesystem::exists("log.0001")) {
        // Neither name looks taken to a simple check: log.0001 cannot be opened for reading by an
        // ordinary user, and log.0002 is a link to nothing, which exists() reports as missing.
        std::filesystem::permissions(folder.write("log.0001", "old"), std::filesystem::perms::owner_write);
        std::filesystem::create_symlink("nowhere", "log.0002");
    }
    expectOnConsole({{"VYR_LOG_ENABLE", "1"}, {"VYR_LOG_LEVEL", "1"}}, "w\n");
    EXPECT_THAT(folder.read("log.0003"), MatchesRegex(TIME + "i\n" + TIME + "w\n"));
    EXPECT_EQ(std::filesystem::file_size("log.0001"), 3u);
}

/// Logs an Error when it is shut down.
struct LastWord : Singleton {
    using Singleton::Singleton;
    // Logs its priority, so that the file shows the order of the shutdowns.
    void shutdown() override { VYR_ERROR() << getPriority(); }
    std::string getClassName() const override { return "LastWord"; }
};

TEST(Logger, OneRunIsOneFileToTheEndOfItsTeardown) {
    const test::TempFolder folder;
    for (const std::string overwrite : {"1", "0"}) {
        // Reopening the file during teardown would be noticed both ways: overwriting would lose
        // "first", and numbering would start another file.
        folder.write("run", "an earlier run");
        test::inFreshProcess([&] {
            set({{"VYR_LOG_ENABLE", "1"}, {"VYR_LOG_OVERWRITE", overwrite}, {"VYR_LOG_FILE", "\"run\""}});
            setenv("VYR_LOG_LEVEL", "1", true);
            VYR_INFO() << "first";
            // Nothing deletes these here; they are shut down as the process ends, the highest
            // priority first.
            for (const int order : {10001, 10000, 9999})
                new LastWord(order);
        });
        EXPECT_THAT(folder.read(overwrite == "1" ? "run" : "run.0001"),
                    MatchesRegex(TIME + "first\n" + TIME + "10001\n" + TIME + "10000\n" + TIME + "9999\n"));
    }
}

TEST(Logger, CarriesOnWithoutALogThatCannotBeOpened) {
    expectOnConsole({{"VYR_LOG_ENABLE", "1"}, {"VYR_LOG_FILE", "/no/such/log"}},
                    "Logger: *** Unable to open logfile: /no/such/log.0001 ***\nw\n");
}

TEST(LogStream, HandsEachFlushedTextToTheSelectedOutputs) {
    const test::TempFolder folder;
    test::inFreshProcess(
        [&] {
            // Standard output joins standard error, so that both land in one text in the order
            // they were written.
            std::cout.rdbuf(std::cerr.rdbuf());
            LogStream stream;
            stream.setCallback([](const char* text, unsigned length) { std::cerr << '<' << length << text << '>'; });
            stream.setDateFormat("at ");
            // No output is selected yet, so this text is dropped and is missing from the expected
            // result.
            stream << "nowhere" << std::flush;

            EXPECT_FALSE(stream.open("missing/file"));
            EXPECT_TRUE(stream.fail());
            // Opening succeeds although the failed attempt before has left the stream in a failed
            // state.
            EXPECT_TRUE(stream.open("file"));
            stream.setOutputMode(LogStream::TO_STDERR | LogStream::TO_CALLBACK | LogStream::TO_FILE);
            // Both pieces arrive as one text, "ab" with length 2, and the second flush has nothing
            // to hand on. The date goes to the file alone.
            stream << 'a' << "b" << std::flush << std::flush;
            EXPECT_EQ(folder.read("file"), "at ab");

            stream.setOutputMode(LogStream::TO_STDOUT);
            // Never flushed here; it comes out when the stream is destroyed.
            stream << "pending";
        },
        Eq("ab<2ab>pending"));
}

} // namespace
} // namespace vyr
