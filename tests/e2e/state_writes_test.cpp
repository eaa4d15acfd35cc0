// Which state-file writes the machine makes: none while it waits, a file changed or deleted
// from outside put right at the next tick, during a run only the files whose bytes change, and
// one directory sync after the renames of a tick.
#include <string>
#include <vector>

#include "bench_test.h"
#include "console/rows.h"
#include "file_ops.h"
#include "scratch_dir.h"
#include "state/state_files.h"
#include "state_file_bytes.h"

namespace {

using bench::kDefaultButton;
using bench::kNoRun;

using bench::BenchTest;
using bench::CountOps;
using bench::FileIdentity;
using bench::TerminalBench;

const char* const kStateFiles[] = {kButtonFile, kIngredientFile, kBackUpFile};

std::vector<std::vector<long long>> Identities(const TerminalBench& b) {
    std::vector<std::vector<long long>> identities;
    for (const char* name : kStateFiles) identities.push_back(FileIdentity(b.Dir() + "/" + name));
    return identities;
}

bool Waiting(const TerminalBench& b) { return b.Row(kStateRow) == "            현재 상태 대기중"; }

class StateWrites : public BenchTest {
protected:
    std::string LogPath() const { return log_.path / "ops.log"; }
    bench::ScratchDir log_;
};

TEST_F(StateWrites, AWaitingMachineWritesNoFileAndTheFilesHoldTheDefaults) {
    bench::Options options;
    bench::WatchFileOps(options, LogPath());
    auto& b = Launch(options);
    ASSERT_TRUE(b.WaitForTicks(2));
    const auto before = Identities(b);
    const auto opsBefore = bench::FileOps(LogPath());
    ASSERT_TRUE(b.WaitForTicks(8));
    EXPECT_EQ(Identities(b), before);
    EXPECT_EQ(bench::FileOps(LogPath()), opsBefore) << "renames or fsyncs while waiting";
    EXPECT_EQ(b.ReadFile(kButtonFile), kDefaultButton);
    EXPECT_EQ(b.ReadFile(kIngredientFile), "0 0 0");
    EXPECT_EQ(b.ReadFile(kBackUpFile), kNoRun);
}

// A file changed or deleted by another program while the machine waits.
struct OutsideChange {
    const char* name;
    const char* file;
    const char* written;  // nullptr: the file is deleted
    const char* after;    // what the file holds after the next tick
};

void PrintTo(const OutsideChange& c, std::ostream* out) { *out << c.name; }

class OutsideChanges : public BenchTest, public ::testing::WithParamInterface<OutsideChange> {};

TEST_P(OutsideChanges, TheFileHoldsTheRecordsBytesAfterTheNextTick) {
    const OutsideChange& c = GetParam();
    bench::Options options;
    options.files = {{kButtonFile, "0 1 300 -1 -1 -1 -1 -1 -1"},
                     {kIngredientFile, "800 50 0"},
                     {kBackUpFile, kNoRun}};
    auto& b = Launch(options);
    ASSERT_TRUE(b.WaitForRowContaining(kWaterRow, "800/1000ml"));
    ASSERT_TRUE(b.WaitForTicks(2));
    if (c.written != nullptr) {
        b.WriteFile(c.file, c.written);
    } else {
        b.RemoveFile(c.file);
    }
    // The next tick, or the one after when the change fell inside a tick.
    EXPECT_TRUE(bench::WithinTicks(b, 2, [&] { return b.ReadFile(c.file) == c.after; }))
        << b.ReadFile(c.file);
    ASSERT_TRUE(b.WaitForTicks(1));
    EXPECT_EQ(b.ReadFile(c.file), c.after);
}

const OutsideChange kOutsideChanges[] = {
    {"button_rewritten", kButtonFile, "1 0 100 -1 -1 -1 -1 -1 -1", "0 1 300 -1 -1 -1 -1 -1 -1"},
    {"button_same_length", kButtonFile, "0 1 100 -1 -1 -1 -1 -1 -1", "0 1 300 -1 -1 -1 -1 -1 -1"},
    {"ingredients_rewritten", kIngredientFile, "5 5 5", "800 50 0"},
    {"ingredients_same_length", kIngredientFile, "801 50 0", "800 50 0"},
    {"progress_rewritten", kBackUpFile, "1 2 0 0 0 1000 100", kNoRun},
    {"button_deleted", kButtonFile, nullptr, kDefaultButton},
    {"ingredients_deleted", kIngredientFile, nullptr, "0 0 0"},
    {"progress_deleted", kBackUpFile, nullptr, kNoRun},
};

INSTANTIATE_TEST_SUITE_P(Files, OutsideChanges, ::testing::ValuesIn(kOutsideChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// The renames and directory syncs of the log, fsyncs of single files left out.
std::vector<std::string> RenamesAndSyncs(const std::vector<std::string>& ops) {
    std::vector<std::string> kept;
    for (const std::string& op : ops) {
        if (op != "fsync file") kept.push_back(op);
    }
    return kept;
}

TEST_F(StateWrites, ACleaningReplacesOnlyTheFilesItChangesAndSyncsTheDirectoryOncePerTick) {
    bench::Options options;
    options.files = {
        {kButtonFile, kDefaultButton}, {kIngredientFile, "800 0 0"}, {kBackUpFile, kNoRun}};
    bench::WatchFileOps(options, LogPath());
    auto& b = Launch(options);
    ASSERT_TRUE(b.WaitForTicks(2));
    ASSERT_TRUE(Waiting(b));
    ASSERT_TRUE(bench::FileOps(LogPath()).empty()) << "the files already held the records";
    b.Send("C");
    ASSERT_TRUE(b.WaitFor([&] { return !Waiting(b); }));
    ASSERT_TRUE(b.WaitFor([&] { return Waiting(b) && b.ReadFile(kButtonFile) == kDefaultButton; }));
    ASSERT_TRUE(b.WaitForTicks(3));
    EXPECT_EQ(b.ReadFile(kIngredientFile), "300 0 0");
    EXPECT_EQ(b.ReadFile(kBackUpFile), "0 0 0 0 0 800 0");  // the start level stays recorded

    const std::vector<std::string> ops = RenamesAndSyncs(bench::FileOps(LogPath()));
    // The button file changes twice: mode 2 at the tick that starts the cleaning, mode 0 at the
    // tick that ends it, which saves the run's end in one go. The progress file changes as the
    // run starts and ends; the water level at each of the ten steps.
    EXPECT_EQ(CountOps(ops, std::string("rename ") + kButtonFile), 2)
        << testing::PrintToString(ops);
    EXPECT_EQ(CountOps(ops, std::string("rename ") + kBackUpFile), 2)
        << testing::PrintToString(ops);
    EXPECT_EQ(CountOps(ops, std::string("rename ") + kIngredientFile), 10)
        << testing::PrintToString(ops);
    // Ten ticks renamed something, one for each step of the cleaning, and each was followed by
    // one directory sync: the first step's three renames share theirs, and so do the last's.
    EXPECT_EQ(CountOps(ops, "fsync dir"), 10) << testing::PrintToString(ops);
    // The first step names the run in the button file before the progress file records it,
    // and moves the level last; the last step moves the level first, then clears the mode
    // while the progress file still records the run, then the progress file.
    const std::string rename = "rename ";
    const std::vector<std::string> firstStep = {rename + kButtonFile, rename + kBackUpFile,
                                                rename + kIngredientFile, "fsync dir"};
    const std::vector<std::string> lastStep = {rename + kIngredientFile, rename + kButtonFile,
                                               rename + kBackUpFile, "fsync dir"};
    ASSERT_GE(ops.size(), 8u) << testing::PrintToString(ops);
    EXPECT_EQ(std::vector<std::string>(ops.begin(), ops.begin() + 4), firstStep)
        << testing::PrintToString(ops);
    EXPECT_EQ(std::vector<std::string>(ops.end() - 4, ops.end()), lastStep)
        << testing::PrintToString(ops);
    for (std::size_t i = 1; i < ops.size(); ++i) {
        EXPECT_FALSE(ops[i] == "fsync dir" && ops[i - 1] == "fsync dir")
            << "a directory sync with no rename before it, at " << i;
    }
}

}  // namespace
