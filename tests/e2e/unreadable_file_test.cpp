// A state file that is there and stops being readable while the machine runs is not taken for
// a missing one: the records keep what they hold, nothing is written over the file, the dialog
// rows say which file cannot be read and why until it reads again, and then they are blank
// once more.
#include <sys/stat.h>

#include <string>

#include "bench_test.h"
#include "console/rows.h"
#include "file_ops.h"
#include "scratch_dir.h"
#include "state/state_files.h"
#include "state_file_bytes.h"

namespace {

using bench::TerminalBench;

constexpr const char* kButton = "0 0 200 10 30 11 45 1 300";
constexpr const char* kLevels = "800 50 0";
constexpr const char* kHeading = "상태 파일을 읽거나 쓸 수 없습니다";

bool Waiting(const TerminalBench& b) { return b.Row(kStateRow) == "            현재 상태 대기중"; }

// The panel's rows that show what the files held at the start.
void ExpectTheRecordsKept(const TerminalBench& b) {
    EXPECT_EQ(b.Row(kWaterRow), "              물 잔량 800/1000ml");
    EXPECT_EQ(b.Row(kBeansRow), "            원두 잔량 50/100g");
    EXPECT_EQ(b.Row(kExtractTimeRow).substr(b.Row(kExtractTimeRow).size() - 5), "11:45");
    EXPECT_EQ(b.Row(kCleanTimeRow).substr(b.Row(kCleanTimeRow).size() - 5), "10:30");
}

bool DialogRowsBlank(const TerminalBench& b) {
    for (int row = kDialogArea.first; row <= kDialogArea.Last(); ++row) {
        if (!b.Row(row).empty()) return false;
    }
    return true;
}

class UnreadableFile : public bench::BenchTest {
protected:
    std::string LogPath() const { return (log_.path / "ops.log").string(); }
    bench::ScratchDir log_;
};

TEST_F(UnreadableFile, KeepsTheRecordsWritesNothingOverItAndSaysSoUntilItReadsAgain) {
    bench::Options options;
    options.unprivileged = true;
    options.files = {
        {kButtonFile, kButton}, {kIngredientFile, kLevels}, {kBackUpFile, bench::kNoRun}};
    bench::WatchFileOps(options, LogPath());
    auto& b = Launch(options);
    ASSERT_TRUE(b.WaitFor([&] { return Waiting(b); }));
    ASSERT_TRUE(b.WaitForTicks(2));
    for (const char* name : {kButtonFile, kIngredientFile}) {
        ASSERT_EQ(chmod((b.Dir() + "/" + name).c_str(), 0200), 0) << name;
    }
    ASSERT_TRUE(b.WaitForRow(DialogRow(0), kHeading));
    ASSERT_TRUE(b.WaitForTicks(5));
    EXPECT_EQ(b.Row(DialogRow(1)), "ButtonDetectionData.txt: Permission denied");
    EXPECT_EQ(b.Row(DialogRow(2)), "IngredientSensingData.txt: Permission denied");
    EXPECT_EQ(b.Row(DialogRow(3)), "");
    ExpectTheRecordsKept(b);
    EXPECT_EQ(bench::CountOps(bench::FileOps(LogPath()), "rename "), 0)
        << testing::PrintToString(bench::FileOps(LogPath()));

    // A dialog takes the rows whole, and the notice is back at the first tick after it.
    b.Send("S");
    ASSERT_TRUE(b.WaitForRow(DialogRow(0), "1.물보충 2.원두보충 3.커피가루보충"));
    EXPECT_TRUE(b.Row(DialogRow(1)).empty()) << b.Row(DialogRow(1));
    EXPECT_TRUE(b.Row(DialogRow(2)).empty()) << b.Row(DialogRow(2));
    b.Send("1");
    ASSERT_TRUE(b.WaitForRowContaining(DialogRow(1), "보충할 물의 양"));
    b.Send("0\n");
    ASSERT_TRUE(b.WaitForRow(DialogRow(0), kHeading));
    EXPECT_EQ(b.Row(DialogRow(1)), "ButtonDetectionData.txt: Permission denied");

    for (const char* name : {kButtonFile, kIngredientFile}) {
        ASSERT_EQ(chmod((b.Dir() + "/" + name).c_str(), 0644), 0) << name;
    }
    ASSERT_TRUE(b.WaitFor([&] { return DialogRowsBlank(b); }));
    ASSERT_TRUE(b.WaitForTicks(2));
    EXPECT_TRUE(DialogRowsBlank(b));
    ExpectTheRecordsKept(b);
    EXPECT_EQ(b.ReadFile(kButtonFile), kButton);
    EXPECT_EQ(b.ReadFile(kIngredientFile), kLevels);
}

// With no descriptor left for a look, the files cannot be read at any tick: the loaded records
// stay, and the reason is shown.
TEST_F(UnreadableFile, NoDescriptorLeftKeepsTheLoadedRecords) {
    bench::Options options;
    options.files = {
        {kButtonFile, kButton}, {kIngredientFile, kLevels}, {kBackUpFile, bench::kNoRun}};
    // Standard input, output and error, the directory's lock, libfaketime's and the wait's:
    // the start-up load still finds one descriptor, and nothing more is left after it.
    options.openFileLimit = 7;
    auto& b = Launch(options);
    ASSERT_TRUE(b.WaitFor([&] { return Waiting(b); }));
    ASSERT_TRUE(b.WaitForRow(DialogRow(0), kHeading));
    ASSERT_TRUE(b.WaitForTicks(3));
    EXPECT_EQ(b.Row(DialogRow(1)), "ButtonDetectionData.txt: Too many open files");
    EXPECT_EQ(b.Row(DialogRow(2)), "IngredientSensingData.txt: Too many open files");
    ExpectTheRecordsKept(b);
    EXPECT_EQ(b.ReadFile(kButtonFile), kButton);
    EXPECT_EQ(b.ReadFile(kIngredientFile), kLevels);
}

}  // namespace
