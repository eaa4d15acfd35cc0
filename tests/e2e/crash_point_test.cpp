// A run killed at each of its renames in turn: the file operation shim kills the process at the
// chosen rename, before it is made, and the program started again in the same directory ends
// the run having drawn exactly its total, then takes keys again.
#include <sys/wait.h>

#include <csignal>
#include <string>
#include <vector>

#include "bench_test.h"
#include "console/rows.h"
#include "file_ops.h"
#include "scratch_dir.h"
#include "state/state_files.h"
#include "state_file_bytes.h"

namespace {

using bench::kNoRun;

using bench::TerminalBench;

// What a kill before the run is named leaves in the ingredient file, and what the restart has
// made of it once the machine waits again.
struct UnnamedKill {
    const char* left;
    const char* afterRestart;
};

struct RunKind {
    const char* name;
    const char* buttonFile;
    const char* ingredientFile;
    // The keys that set the run going once row 31 shows `startsAfter` (or, with no text there,
    // as soon as the machine waits); "" for a reservation, which fires by itself at 10:00.
    const char* startsAfter;
    const char* startKeys;
    const char* levelsAfter;  // the ingredient file once the run has ended
    const char* sizeAfterV;   // row 18 once V has been taken after the run
    int renames;              // renames of the whole run, its first step's to its last step's
    // A kill at each of the first renames, before the rename that gives the button file the
    // run's mode: the files name no run and no request then. A front-panel request is lost with
    // the process, and nothing runs; a reservation, whose minute is still on the clock at the
    // restart, fires at the restart's second tick, from the levels the files hold. A supply or a
    // D taken before the run reaches the file first, at rename 1.
    // A kill at any later rename finds the run named in the button file, accepted or under
    // way, and the restart carries it on to exactly its total.
    std::vector<UnnamedKill> unnamed;
};

// Every start begins with every file holding its record's bytes, so the first tick renames
// nothing and the run's renames are counted from 1. A reservation's minute is still on the
// clock when the process starts again, past the minute's first second.
//
// Renames of a run: its first step renames the button file (the run's mode), then the
// progress file (the run recorded) and the ingredient file (the first draw), after the
// ingredient file of a supply or a D made before the tick; a hot run saves no progress while
// it heats, so its first step renames the button file alone and its heating steps nothing.
// Each later step renames the files whose bytes it changes; the last step the ingredient
// file, the button file (mode 0) and the progress file.
// clang-format off
const RunKind kKinds[] = {
    // First step 1 (the mode; heating saves no progress), eight heating steps 0, the tenth 2
    // (heated, and the first grind), 3 grinds 1 each, the last grind with the first pour 2,
    // 8 pours 1 each, the last pour 3.
    {"hot", "0 0 200 -1 -1 -1 -1 -1 -1", "1000 100 0", "", "E", "800 90 2", "300ml", 19,
     {{"1000 100 0", "1000 100 0"}}},
    // First step 3, 3 grinds 1 each, the last grind with the first pour 2, 8 pours 1, last 3.
    {"cold", "0 1 100 -1 -1 -1 -1 -1 -1", "500 15 0", "", "E", "400 5 2", "200ml", 19,
     {{"500 15 0", "500 15 0"}}},
    // First step 3, 8 steps 1 each, the last 3.
    {"cleaning", "0 0 200 -1 -1 -1 -1 -1 -1", "800 0 0", "", "C", "300 0 0", "300ml", 14,
     {{"800 0 0", "800 0 0"}}},
    // The cold 100 ml reservation at 10:00, with the cold run's renames; killed before the
    // button file names it, it runs after the restart.
    {"reserved", "0 0 200 -1 -1 10 0 1 100", "500 15 0", "", "", "400 5 2", "300ml", 19,
     {{"500 15 0", "400 5 2"}}},
    // The reservation is refused for the spent basket at 10:00 and tried again at every tick
    // of its minute; D empties the basket and E leaves a hot 300 ml request pending, and the
    // next tick's reservation fires over that request: the D's level first, then the cold
    // run's 19. The pending request is gone with the reservation's mode: no run follows.
    // Killed before the D's level is saved, the restart's reservation is refused for the spent
    // basket for the rest of the minute; killed after it, the reservation runs.
    {"reservedOverRequest", "0 0 300 -1 -1 10 0 1 100", "1000 100 2",
     "남은 커피가루를 제거하세요", "DE", "900 90 2", "100ml", 20,
     {{"1000 100 2", "1000 100 2"}, {"1000 100 0", "900 90 2"}}},
    // 500 ml of water typed into the supply dialog and E right after it, before the next
    // tick: the supplied level first, then a cold 100 ml through ground coffee already in the
    // basket: first step 3, 8 pours 1 each, the last pour 3.
    {"supplyWithE", "0 1 100 -1 -1 -1 -1 -1 -1", "0 0 1", "", "S1500\nE", "400 0 2", "200ml", 15,
     {{"0 0 1", "0 0 1"}, {"500 0 1", "500 0 1"}}},
};
// clang-format on

constexpr const char* kFirstStart = "@2026-12-18 09:59:57 x40";
constexpr const char* kRestart = "@2026-12-18 10:00:20 x40";

bool Waiting(const TerminalBench& b) {
    return b.Row(kStateRow) == "            현재 상태 대기중" &&
           b.ReadFile(kBackUpFile).rfind("0 0 0 0 0 ", 0) == 0;
}

bench::Options OptionsFor(const RunKind& kind, const std::string& log) {
    bench::Options options;
    options.files = {{kButtonFile, kind.buttonFile},
                     {kIngredientFile, kind.ingredientFile},
                     {kBackUpFile, kNoRun}};
    bench::WatchFileOps(options, log);
    options.environment["FAKETIME"] = kFirstStart;
    return options;
}

// Starts the run of this kind: the keys, or the reservation's minute.
void StartRun(TerminalBench& b, const RunKind& kind) {
    if (kind.startsAfter[0] != '\0') {
        ASSERT_TRUE(b.WaitForRowContaining(kWarningMessageRow, kind.startsAfter));
    } else {
        ASSERT_TRUE(b.WaitForRow(kStateRow, "            현재 상태 대기중"));
    }
    b.Send(kind.startKeys);
}

struct CrashPoint {
    RunKind kind;
    int rename;  // the rename at which the process is killed, counted from 1
};

void PrintTo(const CrashPoint& c, std::ostream* out) { *out << c.kind.name << " " << c.rename; }

class CrashPointTest : public bench::BenchTest, public ::testing::WithParamInterface<CrashPoint> {
protected:
    std::string LogPath() const { return (log_.path / "ops.log").string(); }
    bench::ScratchDir log_;
};

TEST_P(CrashPointTest, TheRunEndsWithExactlyItsTotalAndTheMachineTakesKeys) {
    const CrashPoint& c = GetParam();
    bench::Options options = OptionsFor(c.kind, LogPath());
    options.environment["COFFEE_SHIM_KILL_AT_RENAME"] = std::to_string(c.rename);
    auto& b = Launch(options);
    StartRun(b, c.kind);
    auto status = b.WaitForExit(20);
    ASSERT_TRUE(status.has_value()) << "never killed";
    ASSERT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL)
        << "the run made fewer renames than " << c.rename << ": status " << *status;
    const std::string killedAt = b.ReadFile(kIngredientFile) + " / " + b.ReadFile(kBackUpFile) +
                                 " / " + b.ReadFile(kButtonFile);

    b.SetEnvironment("COFFEE_SHIM_KILL_AT_RENAME", "");
    b.SetEnvironment("FAKETIME", kRestart);
    b.Start();
    ASSERT_TRUE(b.WaitFor([&] { return Waiting(b); }, 20))
        << "files at the kill: " << killedAt << "\nnow: " << b.ReadFile(kIngredientFile) << " / "
        << b.ReadFile(kBackUpFile) << " / " << b.ReadFile(kButtonFile);
    // A reservation still due may start its run now, once; no second run follows.
    ASSERT_TRUE(b.WaitForTicks(3));
    ASSERT_TRUE(b.WaitFor([&] { return Waiting(b); }, 20));
    ASSERT_TRUE(b.WaitForTicks(3));
    ASSERT_TRUE(Waiting(b));
    const auto unnamed = static_cast<std::size_t>(c.rename - 1);
    const bool named = unnamed >= c.kind.unnamed.size();
    if (!named) {
        EXPECT_EQ(killedAt.substr(0, killedAt.find(" / ")), c.kind.unnamed[unnamed].left);
    }
    const char* expected = named ? c.kind.levelsAfter : c.kind.unnamed[unnamed].afterRestart;
    EXPECT_EQ(b.ReadFile(kIngredientFile), expected) << "files at the kill: " << killedAt;

    b.Send("V");
    EXPECT_TRUE(b.WaitForRow(kCupRow, std::string("            선택 농도 ") + c.kind.sizeAfterV));
    b.Send("q");
    auto quit = b.WaitForExit();
    ASSERT_TRUE(quit.has_value());
    EXPECT_TRUE(WIFEXITED(*quit) && WEXITSTATUS(*quit) == 0) << *quit;
}

// The table's count of renames is the uninterrupted run's: every rename of the run has a case.
class CrashPointCount : public bench::BenchTest, public ::testing::WithParamInterface<RunKind> {
protected:
    std::string LogPath() const { return (log_.path / "ops.log").string(); }
    bench::ScratchDir log_;
};

void PrintTo(const RunKind& kind, std::ostream* out) { *out << kind.name; }

TEST_P(CrashPointCount, AnUninterruptedRunMakesAsManyRenamesAsItHasCases) {
    const RunKind& kind = GetParam();
    auto& b = Launch(OptionsFor(kind, LogPath()));
    StartRun(b, kind);
    ASSERT_TRUE(b.WaitFor([&] { return !Waiting(b); }));
    ASSERT_TRUE(b.WaitFor([&] { return Waiting(b) && b.ReadFile(kButtonFile)[0] == '0'; }, 20));
    ASSERT_TRUE(b.WaitForTicks(3));
    EXPECT_EQ(b.ReadFile(kIngredientFile), kind.levelsAfter);
    const std::vector<std::string> ops = bench::FileOps(LogPath());
    EXPECT_EQ(bench::CountOps(ops, "rename "), kind.renames) << testing::PrintToString(ops);
    // The last of the renames at which a kill leaves no run named is the one that gives the
    // button file the run's mode; those before it move only the ingredient file.
    std::vector<std::string> renames;
    for (const std::string& op : ops) {
        if (op.rfind("rename ", 0) == 0) renames.push_back(op);
    }
    const std::size_t named = kind.unnamed.size();
    ASSERT_GE(renames.size(), named) << testing::PrintToString(ops);
    for (std::size_t i = 0; i + 1 < named; ++i) {
        EXPECT_EQ(renames[i], std::string("rename ") + kIngredientFile) << i + 1;
    }
    EXPECT_EQ(renames[named - 1], std::string("rename ") + kButtonFile) << named;
}

INSTANTIATE_TEST_SUITE_P(Runs, CrashPointCount, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<CrashPoint> EveryRename() {
    std::vector<CrashPoint> points;
    for (const RunKind& kind : kKinds) {
        for (int n = 1; n <= kind.renames; ++n) points.push_back(CrashPoint{kind, n});
    }
    return points;
}

INSTANTIATE_TEST_SUITE_P(Renames, CrashPointTest, ::testing::ValuesIn(EveryRename()),
                         [](const auto& info) {
                             char number[8];
                             std::snprintf(number, sizeof number, "%02d", info.param.rename);
                             return std::string(info.param.kind.name) + "_at_rename_" + number;
                         });

}  // namespace
