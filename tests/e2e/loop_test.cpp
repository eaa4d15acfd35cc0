// The main loop as the operator meets it: one tick for every second of the clock, keys that are
// not commands leave the screen as it was, a signal that ends or stops the simulator gives the
// terminal back the settings it had, and tick after tick it holds no more open files.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "bench_test.h"
#include "console/rows.h"
#include "dialog_steps.h"
#include "frame_log.h"
#include "layout_check.h"
#include "scratch_dir.h"
#include "state/state_files.h"
#include "stepped_clock.h"
#include "terminal_settings.h"

namespace {

using bench::BenchTest;
using bench::Occurrences;
using bench::SecondsOfDay;
using bench::TerminalBench;
using bench::TickSeconds;

constexpr int kTimeRow = 16;

// The screen with the clock row left out, which changes at every tick.
std::string ScreenWithoutClock(const TerminalBench& b) {
    std::string text;
    for (int row = 1; row <= bench::kRows; ++row) {
        if (row != kTimeRow) text += b.Row(row);
        text += '\n';
    }
    return text;
}

// No second skipped, none repeated.
void ExpectOneSecondApart(const std::vector<int>& seconds) {
    for (std::size_t i = 1; i < seconds.size(); ++i) {
        EXPECT_EQ(seconds[i] - seconds[i - 1], 1)
            << "tick " << i << " of " << testing::PrintToString(seconds);
    }
}

// Home repaints ("\b-\b") written, one per pass of the loop: an idle loop makes a few per tick.
std::size_t Repaints(const std::string& output) { return Occurrences(output, "\b-\b"); }

// A launcher script that starts the simulator with standard input already at its end.
class EndedInputLauncher {
public:
    EndedInputLauncher() : path_((dir_.path / "launch").string()) {
        dir_.Write("launch", std::string("#!/bin/sh\nexec '") + COFFEE_SIM_PATH + "' </dev/null\n");
        chmod(path_.c_str(), 0755);
    }
    const std::string& Path() const { return path_; }

private:
    bench::ScratchDir dir_{"coffee-e2e-launch", 0755};
    std::string path_;
};

class LoopTest : public BenchTest {};

// The clock is moved one second at a time, once the machine waits: each second gives exactly one
// tick, which a loaded machine cannot miss or hold past its second.
TEST_F(LoopTest, TicksComeOncePerSecondOfTheClockNoneSkippedNoneRepeated) {
    const int start = SecondsOfDay("09:59:50");
    bench::SteppedClock clock(start);
    bench::Options options;
    options.clockFile = clock.Path();
    std::string output;
    auto& b = Launch(options);
    b.OnOutput([&](std::string_view chunk) { output += chunk; });
    for (int second = start + 1; second <= start + 8; ++second) {
        ASSERT_TRUE(clock.MoveTo(b, second)) << b.Dump();
    }
    ASSERT_TRUE(b.WaitForKeyRead());
    const std::vector<int> seconds = TickSeconds(output);
    ASSERT_EQ(seconds.size(), 8u) << testing::PrintToString(seconds);
    EXPECT_EQ(seconds.front(), start);  // the first tick shows the start second
    ExpectOneSecondApart(seconds);
    EXPECT_EQ(b.Cursor(), std::make_pair(1, 1));
}

TEST_F(LoopTest, AnIdleLoopWaitsInsteadOfSpinning) {
    std::string output;
    auto& b = Launch();
    b.OnOutput([&](std::string_view chunk) { output += chunk; });
    ASSERT_TRUE(b.WaitFor([&] { return TickSeconds(output).size() >= 10; }, 30));
    // A pass per tick, and now and then one more; a busy loop writes thousands.
    EXPECT_LE(Repaints(output), 3 * TickSeconds(output).size() + 5);
}

TEST_F(LoopTest, AtTheEndOfInputTicksGoOnOncePerSecondWithoutSpinning) {
    EndedInputLauncher launcher;
    bench::Options options;
    options.binary = launcher.Path();
    // The real clock's pace: a loaded machine would have to hold the program a whole second to
    // make it skip one.
    options.speed = 1;
    std::string output;
    auto& b = Launch(options);
    b.OnOutput([&](std::string_view chunk) { output += chunk; });
    ASSERT_TRUE(b.WaitFor([&] { return TickSeconds(output).size() >= 8; }, 30));
    const std::vector<int> seconds = TickSeconds(output);
    ExpectOneSecondApart(seconds);
    EXPECT_LE(Repaints(output), 3 * seconds.size() + 5);
    EXPECT_TRUE(b.Running());
}

// The descriptors the simulator holds while it waits between ticks. A tick holds a few more
// for a moment (a state file read back, a temporary file, the directory's sync), so the count
// is the least of several looks, each taken while it sleeps waiting for a key.
std::size_t DescriptorsAtRest(TerminalBench& b) {
    std::size_t least = SIZE_MAX;
    for (int look = 0; look < 5; ++look) {
        EXPECT_TRUE(b.WaitForKeyRead());
        std::size_t count = 0;
        std::error_code error;
        const std::string dir = "/proc/" + std::to_string(b.ProgramPid()) + "/fd";
        for (auto it = std::filesystem::directory_iterator(dir, error);
             !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
            ++count;
        }
        EXPECT_FALSE(error) << dir << ": " << error.message();
        least = std::min(least, count);
        b.Pump(0.013);
    }
    return least;
}

// A descriptor left open at every tick would stop the machine within minutes, once the
// process's limit is reached: none is, idle, in a window too small for the layout, or in a run.
TEST_F(LoopTest, TickAfterTickIdleInASmallWindowAndThroughACleaningNoDescriptorIsLeftOpen) {
    bench::Options options;
    options.files[kIngredientFile] = "1000 100 0";
    auto& b = Launch(options);
    bench::WaitForFirstPanel(b);
    ASSERT_TRUE(b.WaitForTicks(3));  // the files read back once and trusted from then on
    const std::size_t atRest = DescriptorsAtRest(b);

    ASSERT_TRUE(b.WaitForTicks(10));
    EXPECT_EQ(DescriptorsAtRest(b), atRest) << "idle";

    b.Resize(24, 80);
    ASSERT_TRUE(b.WaitForRowContaining(3, "24x80"));
    b.Pump(0.5);  // ten ticks off the screen
    EXPECT_EQ(DescriptorsAtRest(b), atRest) << "in a small window";
    b.Resize(bench::kRows, bench::kCols);
    ASSERT_TRUE(bench::WaitForLayout(b)) << bench::LayoutDifference(b);

    bench::SendKeys(b, "c");
    ASSERT_TRUE(b.WaitForRowContaining(bench::kStateRow, "청소중"));
    ASSERT_TRUE(b.WaitForRowContaining(bench::kStateRow, "대기중", 20));
    EXPECT_EQ(b.Row(kWaterRow), bench::WaterRow(500)) << "the cleaning ran to its end";
    EXPECT_EQ(DescriptorsAtRest(b), atRest) << "after a cleaning";
}

// A directory under a state file's name is looked at, and found no file, at every tick: each
// look lets go of what it opened.
TEST_F(LoopTest, ADirectoryUnderAStateFilesNameLeavesNoDescriptorOpen) {
    auto& b = Launch();
    bench::WaitForFirstPanel(b);
    const std::filesystem::path name = std::filesystem::path(b.Dir()) / kButtonFile;
    std::filesystem::remove(name);
    ASSERT_TRUE(std::filesystem::create_directory(name));
    ASSERT_TRUE(b.WaitForTicks(3));
    const std::size_t atRest = DescriptorsAtRest(b);
    ASSERT_TRUE(b.WaitForTicks(10));
    EXPECT_EQ(DescriptorsAtRest(b), atRest);
}

// A key that is no command, as the terminal sends it.
struct NoCommandKey : bench::NamedRow {
    const char* bytes;
};

const NoCommandKey kNoCommandKeys[] = {
    {{"x"}, "x"},
    {{"z"}, "z"},
    {{"upper case A"}, "A"},
    {{"digit 7"}, "7"},
    {{"digit 0"}, "0"},
    {{"space"}, " "},
    {{"return"}, "\r"},
    {{"arrow up"}, "\033[A"},
    {{"arrow left"}, "\033[D"},
    {{"tab"}, "\t"},
};

class NoCommandKeyTest : public BenchTest, public ::testing::WithParamInterface<NoCommandKey> {};

TEST_P(NoCommandKeyTest, LeavesTheScreenAsItWas) {
    auto& b = Launch();
    ASSERT_TRUE(b.WaitForTicks(2));
    const std::string before = ScreenWithoutClock(b);
    ASSERT_TRUE(b.WaitForRawKeyMode());
    b.Send(GetParam().bytes);
    ASSERT_TRUE(b.WaitForTicks(2));
    EXPECT_EQ(ScreenWithoutClock(b), before);
    EXPECT_EQ(b.Cursor(), std::make_pair(1, 1));
    ASSERT_TRUE(b.Running());
}

INSTANTIATE_TEST_SUITE_P(Keys, NoCommandKeyTest, ::testing::ValuesIn(kNoCommandKeys),
                         bench::RowName());

// A signal that ends the simulator while it waits for a key: the terminal keeps the settings
// it had before the start.
struct EndingSignal : bench::NamedRow {
    int sig;
    const char* typed;  // the key that sends it, or nullptr to send it with kill
};

const EndingSignal kEndingSignals[] = {
    {{"Ctrl-C"}, SIGINT, "\x03"},
    {{"Ctrl-Backslash"}, SIGQUIT, "\x1c"},
    {{"SIGTERM"}, SIGTERM, nullptr},
    {{"SIGHUP"}, SIGHUP, nullptr},
};

class EndingSignalTest : public BenchTest, public ::testing::WithParamInterface<EndingSignal> {};

TEST_P(EndingSignalTest, LeavesTheTerminalSettingsAsTheyWere) {
    const EndingSignal& c = GetParam();
    auto& b = Launch();
    ASSERT_TRUE(b.WaitForTicks(1));
    ASSERT_TRUE(b.WaitForRawKeyMode());
    if (c.typed != nullptr) {
        b.Send(c.typed);
    } else {
        b.Kill(c.sig);
    }
    auto status = b.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WIFSIGNALED(*status) ? WTERMSIG(*status) : 0, c.sig);
    EXPECT_TRUE(SameSettings(b.CurrentSettings(), b.InitialSettings()));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalTest, ::testing::ValuesIn(kEndingSignals),
                         bench::RowName());

TEST_F(LoopTest, CtrlZStopsItWithTheTerminalGivenBackAndAfterContinuingTicksGoOn) {
    bench::Options options;
    options.jobControl = true;
    auto& b = Launch(options);
    ASSERT_TRUE(b.WaitForTicks(1));
    ASSERT_TRUE(b.WaitForRawKeyMode());
    b.Send("\x1a");
    ASSERT_TRUE(b.WaitFor([&] { return b.ProgramState() == 'T'; }));
    EXPECT_TRUE(SameSettings(b.CurrentSettings(), b.InitialSettings()));

    b.Kill(SIGCONT);
    ASSERT_TRUE(b.WaitForTicks(3));
    EXPECT_EQ(b.Cursor(), std::make_pair(1, 1));
    b.Send("q");
    auto status = b.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(SameSettings(b.CurrentSettings(), b.InitialSettings()));
}

}  // namespace
