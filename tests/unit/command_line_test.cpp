// The command line's decision: no argument runs the simulator, a single --help or --version
// answers, and every other argument list is a misuse.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "console/command_line.h"
#include "state/state_files.h"

namespace {

// `name` becomes the suffix of the test's name, so it must be unique and hold only letters, digits
// or underscores, as GoogleTest requires.
struct ArgumentCase {
    const char* name;
    std::vector<const char*> arguments;  // after the program's name
    CommandLineAction action;
};

const ArgumentCase kCases[] = {
    {"NoArgument", {}, CommandLineAction::Run},
    {"Help", {"--help"}, CommandLineAction::Help},
    {"Version", {"--version"}, CommandLineAction::Version},
    {"ShortHelp", {"-h"}, CommandLineAction::Misuse},
    {"HelpWithOneDash", {"-help"}, CommandLineAction::Misuse},
    {"HelpInCapitals", {"--HELP"}, CommandLineAction::Misuse},
    {"HelpWithValue", {"--help=1"}, CommandLineAction::Misuse},
    {"VersionPrefix", {"--vers"}, CommandLineAction::Misuse},
    {"EmptyArgument", {""}, CommandLineAction::Misuse},
    {"DoubleDash", {"--"}, CommandLineAction::Misuse},
    {"AWord", {"run"}, CommandLineAction::Misuse},
    {"HelpThenMore", {"--help", "x"}, CommandLineAction::Misuse},
    {"HelpAndVersion", {"--help", "--version"}, CommandLineAction::Misuse},
    {"MoreThenVersion", {"x", "--version"}, CommandLineAction::Misuse},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ArgumentCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const ArgumentCase& c, std::ostream* out) { *out << c.name; }

class CommandLineTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(CommandLineTest, DecidesFromTheArguments) {
    const ArgumentCase& c = GetParam();
    std::vector<const char*> argv{"coffee-sim"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    // Counted before the null pointer is added, so that argv[argc] is null as it is for main:
    // {"--help", "x"} gives argc 3 and a vector of four entries.
    const int argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);
    EXPECT_EQ(DecideCommandLine(argc, argv.data()), c.action);
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A program can be started with an empty argument list, so argc is 0 and there is not even a
// program name to skip.
TEST(CommandLineEdgeTest, NoArgumentVectorAtAllRuns) {
    const char* const argv[] = {nullptr};
    EXPECT_EQ(DecideCommandLine(0, argv), CommandLineAction::Run);
}

TEST(CommandLineTextTest, UsageNamesTheKeysTheFilesAndTheManualPage) {
    const std::string usage(UsageText());
    // The spaces around the single letters make the search find the key's own entry, not a letter
    // inside some word.
    for (const char* word : {"Usage: coffee-sim [--help | --version]", "--help", "--version",
                             "  E  ", "  C  ", "  R  ", "  S  ", "  V  ", "  T  ", "  D  ", "  Q  ",
                             "Ctrl-L", kButtonFile, kIngredientFile, kBackUpFile, "man coffee-sim",
                             // what a pipe on standard input does, and how to end the program then
                             "not a terminal", "| coffee-sim", "Ctrl-C",
                             // what S and R do in a window too small
                             "S and R do\nnothing"}) {
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    }
    // Lines that fit an 80-column terminal, the last one ended.
    ASSERT_EQ(usage.back(), '\n');
    std::size_t start = 0;
    // Each pass measures one line without its newline, so exactly 80 bytes still pass. Text after
    // the last newline would go unmeasured, which is why the newline at the end is asserted first.
    for (std::size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1) {
        EXPECT_LE(end - start, 80U) << usage.substr(start, end - start);
    }
}

TEST(CommandLineTextTest, VersionNamesTheProgramAndItsVersionNumber) {
    const std::string version(VersionText());
    // "coffee-sim " takes 11 characters, so index 11 is the first of the version number. This has
    // to be an ASSERT, because the read of version[11] below relies on it.
    ASSERT_GT(version.size(), 12U);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(version.rfind("coffee-sim ", 0), 0U) << version;
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(version[11]))) << version;
    // The first newline is also the last character, so the text is exactly one ended line.
    EXPECT_EQ(version.find('\n'), version.size() - 1) << version;
}

}  // namespace
