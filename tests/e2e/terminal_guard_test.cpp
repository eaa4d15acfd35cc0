// The terminal over the program's life, from outside: raw key mode held between ticks with the
// terminal's own settings otherwise kept; every signal that ends the program first gives the
// terminal back its settings; a signal ignored at start stays ignored; Ctrl-S is a key like any
// other; a terminal left with a minimum byte count of 0 still waits for keys; and a write past
// the file-size limit is a failed write. A signal the program outlives (as process 1 of a PID
// namespace), and a continue after a stop, leave it in raw key mode again.
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <string>

#include "bench_test.h"
#include "console/rows.h"
#include "dialog_steps.h"
#include "layout_check.h"
#include "state/state_files.h"
#include "terminal_settings.h"

namespace {

using namespace bench;

class TerminalGuardTest : public BenchTest {};

TEST_F(TerminalGuardTest, BetweenTicksTheTerminalIsInRawKeyModeAndOtherwiseAsItWas) {
    auto& b = Launch();
    WaitForFirstPanel(b);
    ASSERT_TRUE(b.WaitForKeyRead());
    const termios now = b.CurrentSettings();
    termios expected = b.InitialSettings();
    expected.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    expected.c_iflag &= ~static_cast<tcflag_t>(IXON);
    expected.c_cc[VMIN] = 1;
    expected.c_cc[VTIME] = 0;
    EXPECT_TRUE(SameSettings(now, expected));

    // While a typed entry is read, the terminal has its own line mode, output flow control too.
    KeyThenRow(b, "S", 11, kSupplyChoice);
    KeyThenRow(b, "1", 12, kWaterPrompt);
    ASSERT_TRUE(b.WaitFor([&] { return SameSettings(b.CurrentSettings(), b.InitialSettings()); }));
    TypeLine(b, "0");
    ASSERT_TRUE(b.WaitFor([&] { return b.Row(DialogRow(0)).empty(); }));
    ASSERT_TRUE(b.WaitForKeyRead());
    EXPECT_TRUE(SameSettings(b.CurrentSettings(), expected));
}

// A signal whose default action ends the program, sent while it waits for a key.
struct EndingSignal {
    const char* name;
    int sig;
};

void PrintTo(const EndingSignal& c, std::ostream* out) { *out << c.name; }

class SignalGuardTest : public BenchTest, public ::testing::WithParamInterface<EndingSignal> {};

TEST_P(SignalGuardTest, GivesTheTerminalBackItsSettingsFirst) {
    auto& b = Launch();
    WaitForFirstPanel(b);
    ASSERT_TRUE(b.WaitForKeyRead());
    b.Kill(GetParam().sig);
    const auto status = b.WaitForExit();
    ASSERT_TRUE(status.has_value()) << "still running";
    // A sanitizer in a test build reports a fault and exits; otherwise the signal ends it.
    if (WIFSIGNALED(*status)) {
        EXPECT_EQ(WTERMSIG(*status), GetParam().sig);
    }
    EXPECT_TRUE(SameSettings(b.CurrentSettings(), b.InitialSettings()));
    EXPECT_NE(b.CurrentSettings().c_lflag & ICANON, 0u);
    EXPECT_NE(b.CurrentSettings().c_lflag & ECHO, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Ending, SignalGuardTest,
    ::testing::Values(EndingSignal{"SIGUSR1", SIGUSR1}, EndingSignal{"SIGUSR2", SIGUSR2},
                      EndingSignal{"SIGALRM", SIGALRM}, EndingSignal{"SIGPIPE", SIGPIPE},
                      EndingSignal{"SIGVTALRM", SIGVTALRM}, EndingSignal{"SIGPROF", SIGPROF},
                      EndingSignal{"SIGXCPU", SIGXCPU}, EndingSignal{"SIGPWR", SIGPWR},
                      EndingSignal{"SIGSYS", SIGSYS}, EndingSignal{"SIGSEGV", SIGSEGV},
                      EndingSignal{"SIGBUS", SIGBUS}, EndingSignal{"SIGFPE", SIGFPE},
                      EndingSignal{"SIGILL", SIGILL}, EndingSignal{"SIGABRT", SIGABRT}),
    [](const auto& info) { return std::string(info.param.name); });

// A signal that ends the program elsewhere, and that process 1 of a PID namespace (a container
// with no init) outlives: the kernel drops it there once it meets its default action.
struct OutlivedSignal : NamedRow {
    int sig;
    const char* typed;  // the key that sends it, or nullptr to send it with kill
};

// The key that sends the signal, typed at the terminal, or the signal itself when no key does.
void TypeOrSend(TerminalBench& b, const char* typed, int sig) {
    if (typed != nullptr) {
        b.Send(typed);
    } else {
        b.Kill(sig);
    }
}

class ProcessOneTest : public BenchTest, public ::testing::WithParamInterface<OutlivedSignal> {};

// The terminal was given back before the signal's default action; the program takes raw key
// mode again and goes on, its keys acted on without an Enter.
TEST_P(ProcessOneTest, OutlivesAnEndingSignalInRawKeyMode) {
    const std::string unavailable = TerminalBench::PidNamespaceUnavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    Options options;
    options.pidNamespace = true;
    auto& b = Launch(options);
    WaitForFirstPanel(b);
    ASSERT_TRUE(b.WaitForKeyRead());
    const termios raw = b.CurrentSettings();
    TypeOrSend(b, GetParam().typed, GetParam().sig);
    ASSERT_TRUE(b.WaitForTicks(2)) << "it goes on ticking";
    ASSERT_TRUE(b.Running());
    EXPECT_TRUE(SameSettings(b.CurrentSettings(), raw)) << "not in raw key mode again";
    SendKeys(b, "v");
    EXPECT_TRUE(b.WaitForRow(kCupRow, "            선택 농도 300ml")) << "the key waits for Enter";
    EXPECT_TRUE(WaitForLayout(b)) << LayoutDifference(b);
    SendKeys(b, "q");
    const auto status = b.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_TRUE(SameSettings(b.CurrentSettings(), b.InitialSettings()));
}

INSTANTIATE_TEST_SUITE_P(Signals, ProcessOneTest,
                         ::testing::Values(OutlivedSignal{{"Ctrl-C"}, SIGINT, "\x03"},
                                           OutlivedSignal{{"Ctrl-Backslash"}, SIGQUIT, "\x1c"},
                                           OutlivedSignal{{"SIGTERM"}, SIGTERM, nullptr},
                                           OutlivedSignal{{"SIGHUP"}, SIGHUP, nullptr}),
                         RowName());

// A stop, then a shell that takes the terminal back in its own line mode, as shells do while
// a job is stopped, then the job continued: its keys need no Enter.
struct Stop : NamedRow {
    bool jobControl;
    const char* typed;  // the key that stops it, or nullptr to send SIGSTOP, which no handler sees
};

class StopTest : public BenchTest, public ::testing::WithParamInterface<Stop> {};

TEST_P(StopTest, AfterTheShellsOwnModesAContinueTakesRawKeyModeAgain) {
    Options options;
    options.jobControl = GetParam().jobControl;
    auto& b = Launch(options);
    WaitForFirstPanel(b);
    ASSERT_TRUE(b.WaitForKeyRead());
    const termios raw = b.CurrentSettings();
    TypeOrSend(b, GetParam().typed, SIGSTOP);
    ASSERT_TRUE(b.WaitFor([&] { return b.ProgramState() == 'T'; })) << "not stopped";
    ASSERT_EQ(tcsetattr(b.MasterFd(), TCSANOW, &b.InitialSettings()), 0);
    b.Kill(SIGCONT);
    ASSERT_TRUE(b.WaitForTicks(2)) << "it goes on ticking";
    EXPECT_TRUE(SameSettings(b.CurrentSettings(), raw)) << "not in raw key mode again";
    SendKeys(b, "v");
    EXPECT_TRUE(b.WaitForRow(kCupRow, "            선택 농도 300ml")) << "the key waits for Enter";
    EXPECT_TRUE(WaitForLayout(b)) << LayoutDifference(b);
}

INSTANTIATE_TEST_SUITE_P(Stops, StopTest,
                         ::testing::Values(Stop{{"Ctrl-Z at a shell"}, true, "\x1a"},
                                           Stop{{"SIGSTOP"}, false, nullptr}),
                         RowName());

TEST_F(TerminalGuardTest, ARealTimeSignalGivesTheTerminalBackToo) {
    auto& b = Launch();
    WaitForFirstPanel(b);
    ASSERT_TRUE(b.WaitForKeyRead());
    b.Kill(SIGRTMIN + 3);
    const auto status = b.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status));
    EXPECT_TRUE(SameSettings(b.CurrentSettings(), b.InitialSettings()));
}

TEST_F(TerminalGuardTest, ASignalIgnoredAtStartStaysIgnored) {
    Options options;
    options.ignoredSignals = {SIGHUP};
    auto& b = Launch(options);
    WaitForFirstPanel(b);
    ASSERT_TRUE(b.WaitForKeyRead());
    b.Kill(SIGHUP);
    ASSERT_TRUE(b.WaitForTicks(3)) << "it goes on ticking";
    EXPECT_TRUE(b.Running());
    SendKeys(b, "q");
    const auto status = b.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(SameSettings(b.CurrentSettings(), b.InitialSettings()));
}

// Ctrl-S would stop the terminal's output, and with it the controller's next write.
TEST_F(TerminalGuardTest, CtrlSDuringACleaningIsAKeyAndTheCleaningGoesOn) {
    Options options;
    options.files[kIngredientFile] = "1000 100 0";
    auto& b = Launch(options);
    WaitForFirstPanel(b);
    SendKeys(b, "c");
    ASSERT_TRUE(b.WaitForRowContaining(kStateRow, "청소중"));
    b.Send("\x13");
    ASSERT_TRUE(b.WaitForRow(kWaterRow, WaterRow(500), 20)) << "the cleaning drew its water";
    ASSERT_TRUE(b.WaitForRowContaining(kStateRow, "대기중"));
    EXPECT_TRUE(WaitForLayout(b)) << LayoutDifference(b);
}

TEST_F(TerminalGuardTest, ATerminalLeftWithMinimumZeroStillWaitsForKeys) {
    Options options;
    options.minZero = true;
    options.files[kIngredientFile] = "400 0 0";
    auto& b = Launch(options);
    WaitForFirstPanel(b);
    KeyThenRow(b, "S", 11, kSupplyChoice);
    b.Pump(0.3);  // six fake seconds: the dialog waits for its key, no tick runs
    EXPECT_EQ(b.Row(DialogRow(0)), kSupplyChoice);
    KeyThenRow(b, "1", 12, kWaterPrompt);
    TypeLine(b, "600");
    ASSERT_TRUE(b.WaitForRow(kWaterRow, WaterRow(1000)));

    SendKeys(b, "v");
    ASSERT_TRUE(b.WaitForRow(kCupRow, "            선택 농도 300ml"));
    ASSERT_TRUE(b.WaitForTicks(2));
    EXPECT_TRUE(b.Running());
    EXPECT_TRUE(WaitForLayout(b)) << LayoutDifference(b);
}

TEST_F(TerminalGuardTest, UnderAFileSizeLimitOfZeroItRunsAndTheFilesStayAsTheyWere) {
    const std::string button = "0 0 200 -1 -1 -1 -1 -1 -1\n";
    const std::string ingredients = "400 0 0\n";
    Options options;
    options.fileSizeLimit = 0;
    options.fakeClock = false;  // the fake clock's library itself cannot start under the limit
    options.files[kButtonFile] = button;
    options.files[kIngredientFile] = ingredients;
    auto& b = Launch(options);
    WaitForFirstPanel(b);
    SendKeys(b, "v");  // the next tick would write the button file
    ASSERT_TRUE(b.WaitForRow(kCupRow, "            선택 농도 300ml"));
    ASSERT_TRUE(b.WaitForTicks(2));
    SendKeys(b, "q");
    const auto status = b.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status)) << "not ended by a signal";
    EXPECT_EQ(WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, 0);
    EXPECT_EQ(b.ReadFile(kButtonFile), button);
    EXPECT_EQ(b.ReadFile(kIngredientFile), ingredients);
}

}  // namespace
