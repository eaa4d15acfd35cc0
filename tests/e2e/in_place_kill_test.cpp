// A run killed in the middle of a write in place, between the write of the new bytes and the
// cut to their length, in a directory that refuses renames: the file left behind reads as the
// old record or the new one, never as the new bytes run on into the old tail, and the program
// started again ends the run having drawn exactly its total.
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <string>

#include "bench_test.h"
#include "console/rows.h"
#include "file_ops.h"
#include "scratch_dir.h"
#include "state/state_files.h"

namespace {

using bench::TerminalBench;

struct TornWrite {
    const char* name;
    const char* ingredients;  // before the run
    const char* backup;
    int shortening;  // the write in place that is killed before its cut, counted from 1
    // What the killed file holds, which must read as the record it was given.
    const char* killedFile;
    const char* killedHolds;
    const char* levelsAfter;  // the ingredient file once the restarted run has ended
};

// A cold 100 ml run. The last grind leaves 990 90 1 over 1000 92 0, the second write that
// shortens a file (the first grind's 1000 98 0 over 1000 100 0 is the first); the first step
// of a run over the start levels of an earlier one gives the progress file 1 0 1 0 0 900 100
// over 0 0 0 0 0 1000 100, the first.
const TornWrite kTornWrites[] = {
    {"ingredient file at the last grind", "1000 100 0", "0 0 0 0 0 0 0", 2, kIngredientFile,
     "990 90 1", "900 90 2"},
    {"progress file at the first step", "900 100 0", "0 0 0 0 0 1000 100", 1, kBackUpFile,
     "1 0 1 0 0 900 100", "800 90 2"},
};

void PrintTo(const TornWrite& c, std::ostream* out) { *out << c.name; }

// The text of a record with the white space after it taken away, as the read rule ignores it.
std::string WithoutTrailingBlanks(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

class InPlaceKill : public bench::BenchTest, public ::testing::WithParamInterface<TornWrite> {
protected:
    bench::ScratchDir log_;
};

TEST_P(InPlaceKill, LeavesTheOldRecordOrTheNewAndTheRestartEndsTheRunWithItsTotal) {
    const TornWrite& c = GetParam();
    // A directory the user may not write, holding files the user may: every save is in place.
    bench::ScratchDir dir("coffee-in-place", 0755);
    dir.Write(kButtonFile, "0 1 100 -1 -1 -1 -1 -1 -1");
    dir.Write(kIngredientFile, c.ingredients);
    dir.Write(kBackUpFile, c.backup);
    for (const char* name : {kButtonFile, kIngredientFile, kBackUpFile}) {
        ASSERT_EQ(chmod((dir.path / name).c_str(), 0666), 0);
    }
    ASSERT_EQ(chmod(dir.path.c_str(), 0555), 0);
    bench::Options options;
    options.workDir = dir.path;
    options.unprivileged = true;
    bench::WatchFileOps(options, (log_.path / "ops.log").string());
    options.environment["COFFEE_SHIM_KILL_AT_SHORTENING"] = std::to_string(c.shortening);
    auto& b = Launch(options);
    ASSERT_TRUE(b.WaitForRow(kStateRow, "            현재 상태 대기중"));
    b.Send("E");
    const auto status = b.WaitForExit();
    ASSERT_TRUE(status.has_value()) << "never killed";
    ASSERT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) << *status;
    EXPECT_EQ(WithoutTrailingBlanks(b.ReadFile(c.killedFile)), c.killedHolds);

    b.SetEnvironment("COFFEE_SHIM_KILL_AT_SHORTENING", "");
    b.Start();
    ASSERT_TRUE(b.WaitFor(
        [&] {
            return b.Row(kStateRow) == "            현재 상태 대기중" &&
                   b.ReadFile(kButtonFile).rfind("0 ", 0) == 0;
        },
        20));
    ASSERT_TRUE(b.WaitForTicks(2));
    EXPECT_EQ(b.ReadFile(kIngredientFile), c.levelsAfter);
    EXPECT_EQ(b.ReadFile(kBackUpFile).rfind("0 0 0 0 0 ", 0), 0U) << b.ReadFile(kBackUpFile);
}

INSTANTIATE_TEST_SUITE_P(Writes, InPlaceKill, ::testing::ValuesIn(kTornWrites), bench::RowName{});

}  // namespace
