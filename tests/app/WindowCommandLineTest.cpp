/*
 * AnswerInfoOptions answers --help, -h and --version by printing to the given stream and returning
 * status 0. For any other arguments it prints nothing and returns no value, and the window then
 * opens. The first of the two options wins, Qt options before it are passed over, and nothing
 * after "--" counts as an option. It takes either a QStringList or main's argc and argv.
 */
#include "app/WindowCommandLine.h"

#include "about/VersionBlock.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

struct InfoCase {
    const char* name;
    QStringList args;
    std::optional<int> status;
    const char* printedStart;  // nullptr: nothing printed
};

class AnswerInfoOptionsTest : public ::testing::TestWithParam<InfoCase>
{};

TEST_P(AnswerInfoOptionsTest, AnswersOnlyHelpAndVersion)
{
    const InfoCase& c = GetParam();
    std::ostringstream out;
    EXPECT_EQ(AnswerInfoOptions(c.args, out), c.status);
    // rfind with position 0 only finds the text at the very start, so a result of 0 means the
    // output begins with it.
    if (c.printedStart)
        EXPECT_EQ(out.str().rfind(c.printedStart, 0), 0u) << out.str();
    else
        EXPECT_EQ(out.str(), "");
}

// Built from the product version macro, so the expected line follows whatever version is built.
const std::string kVersionLine = std::string("kova-list ") + KOVA_VB_PRODUCT_VERSION + "\n";

INSTANTIATE_TEST_SUITE_P(Cases, AnswerInfoOptionsTest,
    ::testing::Values(InfoCase{"NoArguments", {}, std::nullopt, nullptr},
        InfoCase{"QtOptionsOpenTheWindow", {"-platform", "offscreen"}, std::nullopt, nullptr},
        InfoCase{"LongHelp", {"--help"}, 0, "Usage: kova-list "}, InfoCase{"ShortHelp", {"-h"}, 0, "Usage: kova-list "},
        InfoCase{"HelpAfterQtOption", {"-platform", "xcb", "--help"}, 0, "Usage: kova-list "},
        InfoCase{"Version", {"--version"}, 0, kVersionLine.c_str()},
        InfoCase{"FirstOneAnswers", {"--version", "--help"}, 0, kVersionLine.c_str()},
        InfoCase{"AfterDoubleDashIsNoOption", {"--", "--help"}, std::nullopt, nullptr}),
    [](const ::testing::TestParamInfo<InfoCase>& info) { return std::string(info.param.name); });

TEST(WindowCommandLine, VersionIsOneWholeLine)
{
    std::ostringstream out;
    ASSERT_EQ(AnswerInfoOptions(QStringList{"--version"}, out), 0);
    EXPECT_EQ(out.str(), kVersionLine);
}

// With argc and argv, argv[0] is the program name and is skipped: a lone "--help" in argv[0] gives
// no answer and no output.
TEST(WindowCommandLine, ReadsMainArguments)
{
    char program[] = "kova-list";
    char help[] = "--help";
    char* argv[] = {program, help, nullptr};
    std::ostringstream out;
    EXPECT_EQ(AnswerInfoOptions(2, argv, out), 0);
    EXPECT_NE(out.str().find("--version"), std::string::npos);
    // The program name itself is never taken for an option.
    char* only[] = {help, nullptr};
    std::ostringstream none;
    EXPECT_EQ(AnswerInfoOptions(1, only, none), std::nullopt);
    EXPECT_EQ(none.str(), "");
}

}  // namespace
