// The ingredient file deleted while a run is under way: the levels are empty from the next
// tick, the run ends at its next step without drawing from them, and no level shown or saved
// falls below 0; the machine then waits and takes keys.
#include <string>
#include <vector>

#include "bench_test.h"
#include "console/rows.h"
#include "state/state_files.h"
#include "state_file_bytes.h"

namespace {

using bench::TerminalBench;

struct DeletedDuringRun {
    const char* name;
    const char* button;
    const char* ingredients;
    const char* keys;
};

const DeletedDuringRun kRuns[] = {
    {"cleaning", bench::kDefaultButton, "1000 0 0", "C"},
    {"cold extraction", "0 1 100 -1 -1 -1 -1 -1 -1", "1000 100 0", "E"},
};

void PrintTo(const DeletedDuringRun& c, std::ostream* out) { *out << c.name; }

bool Waiting(const TerminalBench& b) { return b.Row(kStateRow) == "            현재 상태 대기중"; }

class IngredientFileDeletedDuringARun : public bench::BenchTest,
                                        public ::testing::WithParamInterface<DeletedDuringRun> {};

TEST_P(IngredientFileDeletedDuringARun, EndsTheRunWithNoLevelBelowZero) {
    const DeletedDuringRun& c = GetParam();
    bench::Options options;
    options.files = {
        {kButtonFile, c.button}, {kIngredientFile, c.ingredients}, {kBackUpFile, bench::kNoRun}};
    auto& b = Launch(options);
    std::vector<std::string> negative;  // every level row a panel showed below 0
    b.OnFrame([&] {
        for (const int row : {kWaterRow, kBeansRow}) {
            if (b.Row(row).find('-') != std::string::npos) negative.push_back(b.Row(row));
        }
    });
    ASSERT_TRUE(b.WaitFor([&] { return Waiting(b); }));
    b.Send(c.keys);
    ASSERT_TRUE(b.WaitFor([&] { return !Waiting(b); }));
    ASSERT_TRUE(b.WaitForTicks(2));
    b.RemoveFile(kIngredientFile);
    ASSERT_TRUE(bench::WithinTicks(b, 3, [&] { return Waiting(b); }));
    ASSERT_TRUE(b.WaitForTicks(2));
    EXPECT_EQ(b.Row(kWaterRow), "              물 잔량 0/1000ml");
    EXPECT_EQ(b.Row(kBeansRow), "            원두 잔량 0/100g");
    EXPECT_TRUE(negative.empty()) << testing::PrintToString(negative);
    EXPECT_EQ(b.ReadFile(kIngredientFile), "0 0 0");
    EXPECT_EQ(b.ReadFile(kBackUpFile).rfind("0 0 0 0 0 ", 0), 0U) << b.ReadFile(kBackUpFile);
    b.Send("V");
    EXPECT_TRUE(b.WaitForRowContaining(kCupRow, "선택 농도"));
    b.Send("q");
    const auto quit = b.WaitForExit();
    ASSERT_TRUE(quit.has_value());
    EXPECT_TRUE(WIFEXITED(*quit) && WEXITSTATUS(*quit) == 0) << *quit;
}

INSTANTIATE_TEST_SUITE_P(Runs, IngredientFileDeletedDuringARun, ::testing::ValuesIn(kRuns),
                         bench::RowName{});

}  // namespace
