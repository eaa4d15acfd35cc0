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
#include "run_kinds.h"
#include "scratch_dir.h"
#include "state/state_files.h"
#include "state_file_bytes.h"

namespace {

using bench::kNoRun;

using bench::TerminalBench;

using bench::RunKind;

// Every start begins with every file holding its record's bytes, so the first tick renames
// nothing and the run's renames are counted from 1. A reservation's minute is still on the
// clock when the process starts again, past the minute's first second.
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
        ASSERT_TRUE(b.WaitForRowShowing(kWarningMessageRow, kind.startsAfter));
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
    auto status = b.WaitForExit();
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
    const bool repeated = c.rename == c.kind.renames && c.kind.afterLastRename != nullptr;
    const char* expected = !named     ? c.kind.unnamed[unnamed].afterRestart
                           : repeated ? c.kind.afterLastRename
                                      : c.kind.levelsAfter;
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

INSTANTIATE_TEST_SUITE_P(Runs, CrashPointCount, ::testing::ValuesIn(bench::kRunKinds),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<CrashPoint> EveryRename() {
    std::vector<CrashPoint> points;
    for (const RunKind& kind : bench::kRunKinds) {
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
