/*
 * Builds a parser from a made-up command line and checks how arguments are found, marked as read
 * and reported when nobody read them.
 */
#include <vyr/ref_ptr.h>
#include <vyrIO/ArgumentParser.h>

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace vyrIO {
namespace {

TEST(ArgumentParser, ReportsTheOptionsThatWereNotRead) {
    std::vector<std::string> texts = {"prog", "", "--scale", "2", "-v", "--verbose", "--scale"};
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    const vyr::ref_ptr parser = new ArgumentParser(static_cast<int>(argv.size()), argv.data());

    EXPECT_EQ(parser->getArgv(), argv.data());
    // Seven texts give six arguments, because the program name is not counted and indices start
    // after it.
    EXPECT_EQ(parser->getNumArguments(), 6u);
    EXPECT_EQ(parser->find("--scale"), 1);
    EXPECT_EQ(parser->getArgument(2)->getName(), "2");
    EXPECT_EQ(parser->find("--Scale"), -1);
    EXPECT_EQ(parser->find("--scale", 99), -1);
    EXPECT_FALSE(parser->read("--missing"));
    EXPECT_TRUE(parser->read("--scale"));

    std::ostringstream report;
    EXPECT_FALSE(parser->reportUnreadArguments(report));
    EXPECT_EQ(report.str(), "The following given command line arguments have not been parsed: --verbose --scale \n");

    // The search starts at index 2, so it reaches the second --scale at 5; the earlier read marked
    // only the one at 1. The report names just unread arguments with two dashes, hence no -v or 2.
    EXPECT_TRUE(parser->read("--scale", 2));
    EXPECT_TRUE(parser->read("--verbose"));
    report.str("");
    EXPECT_TRUE(parser->reportUnreadArguments(report));
    EXPECT_EQ(report.str(), "");

    parser->addArgument("");
    EXPECT_EQ(parser->find(""), 6);
}

} // namespace
} // namespace vyrIO
