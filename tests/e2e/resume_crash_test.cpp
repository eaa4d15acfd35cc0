// A run cut short by SIGKILL at any moment, again and again, resumes on every restart in the
// same directory and ends having drawn exactly its total from its start levels.
// COFFEE_CRASH_KILLS sets the kills across all the kinds (about five a run), COFFEE_CRASH_SEED
// replays a seed that a run printed. By default each kind takes a run or two of kills at random
// moments: the crash-point test kills every rename of each kind in turn, and `make soak` runs
// this test with thousands of kills.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench_test.h"
#include "state/state_files.h"

#include "console/rows.h"
#include "env_number.h"
#include "run_kinds.h"

namespace {

using bench::EnvNumber;

using bench::RunKind;

// The kinds that keys set going. The reserved ones start at 10:00:00, the minute of their
// reservation, and every restart starts there again; each is refused until the keys mend its
// cause, and those keys also leave a front-panel request pending in the tick in which the
// reservation fires over it.
std::vector<RunKind> KindsStartedByKeys() {
    std::vector<RunKind> kinds;
    for (const RunKind& kind : bench::kRunKinds) {
        if (kind.startKeys[0] != '\0') kinds.push_back(kind);
    }
    return kinds;
}

class ResumeCrashTest : public bench::BenchTest, public ::testing::WithParamInterface<RunKind> {};

bool Waiting(bench::TerminalBench& b) {
    return b.Row(kStateRow) == "            현재 상태 대기중" &&
           b.ReadFile(kBackUpFile).rfind("0 0 0 0 0 ", 0) == 0;
}

// The button file's mode is 0 after the run's end, and the run's levels or the progress file
// show it over: a restart in the reservation's minute would not know that its run has been.
bool RunOverAndForgotten(bench::TerminalBench& b, const char* levelsAfter) {
    return b.ReadFile(kButtonFile).rfind("0 ", 0) == 0 &&
           (b.ReadFile(kBackUpFile).rfind("0 0 0 0 0 ", 0) == 0 ||
            b.ReadFile(kIngredientFile) == levelsAfter);
}

TEST_P(ResumeCrashTest, KilledRunsResumeAndDrawExactlyTheirTotal) {
    const RunKind& kind = GetParam();
    const unsigned seed = EnvNumber("COFFEE_CRASH_SEED", std::random_device{}());
    const unsigned killsWanted = EnvNumber("COFFEE_CRASH_KILLS", 25) / KindsStartedByKeys().size();
    std::mt19937 random(seed);
    const bool reserved = kind.startsAfter[0] != '\0';
    unsigned kills = 0;
    unsigned runs = 0;
    unsigned exact = 0;
    while (kills < killsWanted) {
        bench::Options options;
        options.speed = 40;
        if (reserved) options.fakeStart = "2026-12-18 10:00:00";
        options.files = {{kButtonFile, kind.buttonFile}, {kIngredientFile, kind.ingredientFile}};
        auto& b = Launch(options);
        ++runs;
        if (reserved) {
            ASSERT_TRUE(b.WaitForRowShowing(kWarningMessageRow, kind.startsAfter))
                << kind.name << " run " << runs;
        } else {
            ASSERT_TRUE(b.WaitForRow(kStateRow, "            현재 상태 대기중"))
                << kind.name << " run " << runs;
        }
        b.Send(kind.startKeys);
        ASSERT_TRUE(b.WaitFor([&] { return b.Row(kStateRow).find("대기중") == std::string::npos; }))
            << "the run did not start";

        // Kill it at random moments of its run, restarting it in the same directory each time.
        // The program is held still while the files are looked at: once they show the run over
        // with mode 0, a restart in the reservation's minute, as every restart here is, would
        // rightly fire the reservation again (no file holds its state), so the killing stops
        // there.
        const int killsThisRun = 4 + static_cast<int>(random() % 3);
        for (int k = 0; k < killsThisRun; ++k) {
            b.Pump(std::uniform_real_distribution<double>(0.0, reserved ? 0.2 : 0.5)(random));
            b.Kill(SIGSTOP);
            ASSERT_TRUE(b.WaitFor([&] { return b.ProgramState() == 'T'; }));
            if (reserved && RunOverAndForgotten(b, kind.levelsAfter)) {
                b.Kill(SIGCONT);
                break;
            }
            b.KillAndReap();
            ++kills;
            b.Start();
        }
        ASSERT_TRUE(b.WaitFor([&] { return Waiting(b); }, 20))
            << kind.name << " run " << runs << " after " << killsThisRun << " kills (seed " << seed
            << ")\nfiles: " << b.ReadFile(kButtonFile) << " / " << b.ReadFile(kIngredientFile)
            << " / " << b.ReadFile(kBackUpFile);
        // A reservation must not fire a second time in its minute: the levels stay.
        if (reserved) b.Pump(0.2);
        const std::string levels = b.ReadFile(kIngredientFile);
        EXPECT_EQ(levels, kind.levelsAfter)
            << kind.name << " run " << runs << " (seed " << seed << ")";
        if (levels == kind.levelsAfter) ++exact;

        // The machine takes keys again.
        b.Send("V");
        EXPECT_TRUE(b.WaitForRow(kCupRow, std::string("            선택 농도 ") + kind.sizeAfterV));
        b.Send("q");
        EXPECT_TRUE(b.WaitForExit().has_value());
        if (HasFailure()) break;
    }
    std::printf("crash %s: seed %u, %u kills, %u runs, %u ended with exactly their total\n",
                kind.name, seed, kills, runs, exact);
}

INSTANTIATE_TEST_SUITE_P(Runs, ResumeCrashTest, ::testing::ValuesIn(KindsStartedByKeys()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
