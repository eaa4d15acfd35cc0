// A run under way while the progress file cannot take it (a directory under its name, or a
// read-only file of an ordinary user), killed in its middle: the ingredient file still holds
// the levels the run started from, and the program started again makes the run once, ending
// with exactly its total drawn, never twice.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "bench_test.h"
#include "console/rows.h"
#include "state/state_files.h"
#include "state_file_bytes.h"

namespace {

using bench::TerminalBench;

enum class Fault { Directory, ReadOnlyFile };

struct UnsavedRun {
    const char* name;
    Fault fault;
    const char* button;
    const char* keys;
    const char* killAtWater;  // the water row's level at which the process is killed
    const char* levelsAfter;  // the ingredient file once the restarted run has ended
};

constexpr const char* kStart = "1000 100 0";

const UnsavedRun kRuns[] = {
    {"hot 200 ml, progress file a directory", Fault::Directory, bench::kDefaultButton, "E", "900",
     "800 90 2"},
    {"cold 100 ml, progress file a directory", Fault::Directory, "0 1 100 -1 -1 -1 -1 -1 -1", "E",
     "960", "900 90 2"},
    {"cleaning, progress file a directory", Fault::Directory, bench::kDefaultButton, "C", "600",
     "500 100 0"},
    {"cleaning, progress file read only", Fault::ReadOnlyFile, bench::kDefaultButton, "C", "600",
     "500 100 0"},
};

void PrintTo(const UnsavedRun& c, std::ostream* out) { *out << c.name; }

bool Waiting(const TerminalBench& b) { return b.Row(kStateRow) == "            현재 상태 대기중"; }

std::string WaterRow(const char* level) {
    return std::string("              물 잔량 ") + level + "/1000ml";
}

class UnsavedProgress : public bench::BenchTest,
                        public ::testing::WithParamInterface<UnsavedRun> {};

TEST_P(UnsavedProgress, AKilledRunIsMadeOnceAfterTheRestart) {
    const UnsavedRun& c = GetParam();
    bench::Options options;
    options.files = {{kButtonFile, c.button}, {kIngredientFile, kStart}};
    if (c.fault == Fault::ReadOnlyFile) {
        options.unprivileged = true;
        options.files[kBackUpFile] = bench::kNoRun;
    }
    auto& b = Launch(options);
    const std::string progress = b.Dir() + "/" + kBackUpFile;
    if (c.fault == Fault::Directory) {
        ASSERT_TRUE(std::filesystem::create_directory(progress));
    } else {
        ASSERT_EQ(chmod(progress.c_str(), 0444), 0);
    }
    ASSERT_TRUE(b.WaitFor([&] { return Waiting(b); }));
    ASSERT_TRUE(b.WaitForTicks(1));
    b.Send(c.keys);
    ASSERT_TRUE(b.WaitForRow(kWaterRow, WaterRow(c.killAtWater), 20));
    b.KillAndReap();
    EXPECT_EQ(b.ReadFile(kIngredientFile), kStart) << "the run's levels reached the file";

    b.Start();
    ASSERT_TRUE(b.WaitFor(
        [&] {
            return Waiting(b) && b.ReadFile(kIngredientFile) == c.levelsAfter &&
                   b.ReadFile(kButtonFile).rfind("0 ", 0) == 0;
        },
        30))
        << b.ReadFile(kIngredientFile);
    ASSERT_TRUE(b.WaitForTicks(3));
    EXPECT_TRUE(Waiting(b));
    EXPECT_EQ(b.ReadFile(kIngredientFile), c.levelsAfter);
    if (c.fault == Fault::Directory) {
        EXPECT_TRUE(std::filesystem::is_directory(progress));
    } else {
        EXPECT_EQ(b.ReadFile(kBackUpFile), bench::kNoRun);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, UnsavedProgress, ::testing::ValuesIn(kRuns), bench::RowName{});

}  // namespace
