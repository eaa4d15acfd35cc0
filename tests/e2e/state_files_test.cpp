// The three state files as a person beside the machine finds them: written at the ticks, from
// the records, byte for byte; left alone by keys and by Q; recreated when deleted.
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_test.h"
#include "clock_file.h"
#include "console/rows.h"
#include "frame_log.h"
#include "state/state_files.h"

namespace {

using bench::BenchTest;
using bench::TerminalBench;
using bench::WithinTicks;

// What a directory holds: every name, and each file's inode and bytes, so a rewrite with the
// same bytes shows as well as a changed one.
struct Snapshot {
    std::map<std::string, std::pair<ino_t, std::string>> files;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const TerminalBench& b) {
    Snapshot snapshot;
    for (const auto& entry : std::filesystem::directory_iterator(b.Dir())) {
        struct stat st {};
        lstat(entry.path().c_str(), &st);
        const std::string name = entry.path().filename().string();
        snapshot.files[name] = {st.st_ino, b.ReadFile(name)};
    }
    return snapshot;
}

std::string Describe(const Snapshot& s) {
    std::string text;
    for (const auto& [name, file] : s.files) {
        text += name + " (inode " + std::to_string(file.first) + "): \"" + file.second + "\"\n";
    }
    return text;
}

// A clock the test moves: a tick showing second T runs once the clock reads T+1, and no other
// tick can come until the clock moves again, so the files can be looked at between two ticks.
class StandingClock {
public:
    StandingClock() { options_.clockFile = clock_.Path(); }
    bench::Options& Options() { return options_; }

    // Once the simulator has read the clock at its start, moves the clock on to 09:59:`second`
    // and waits for the tick that lets run, whose panel shows the second before.
    bool TickTo(TerminalBench& b, int second) {
        if (!b.WaitForKeyRead()) return false;
        clock_.StandAt("2026-12-18 09:59:" + std::to_string(second));
        return b.WaitForRowContaining(bench::kClockRow, "09:59:" + std::to_string(second - 1));
    }

private:
    bench::ClockFile clock_;  // stands at 09:59:50 until moved
    bench::Options options_;
};

class StateFiles : public BenchTest {};

TEST_F(StateFiles, AnEmptyDirectoryHoldsTheThreeDefaultFilesAfterTheFirstTick) {
    auto& b = Launch();
    ASSERT_TRUE(b.WaitForRowContaining(kClockRow, "09:59:50"));
    const Snapshot s = Take(b);
    ASSERT_EQ(s.files.size(), 3u) << Describe(s);
    EXPECT_EQ(b.ReadFile(kButtonFile), "0 0 200 -1 -1 -1 -1 -1 -1");
    EXPECT_EQ(b.ReadFile(kIngredientFile), "0 0 0");
    EXPECT_EQ(b.ReadFile(kBackUpFile), "0 0 0 0 0 0 0");
}

// A button file present at start, and the record loaded from it, in the one-line form.
struct PresentButtonFile : bench::NamedRow {
    std::string before;
    std::string after;
};

const PresentButtonFile kPresentButtonFiles[] = {
    {{"nine lines"}, "0\n1\n300\n10\n30\n11\n45\n1\n100\n", "0 1 300 10 30 11 45 1 100"},
    {{"empty"}, "", "0 0 200 -1 -1 -1 -1 -1 -1"},
    {{"+0100 then text"}, "0 1 +0100 x 7", "0 1 100 -1 -1 -1 -1 -1 -1"},
    {{"out of range"}, "0 1 2147483648 5", "0 1 200 -1 -1 -1 -1 -1 -1"},
};

class PresentButtonFileTest : public StateFiles,
                              public ::testing::WithParamInterface<PresentButtonFile> {};

TEST_P(PresentButtonFileTest, IsLeftAtTheFirstTickAndRewrittenAtTheSecond) {
    const PresentButtonFile& c = GetParam();
    StandingClock clock;
    clock.Options().files = {{kButtonFile, c.before}};
    auto& b = Launch(clock.Options());
    ASSERT_TRUE(clock.TickTo(b, 51));
    EXPECT_EQ(b.ReadFile(kButtonFile), c.before);
    ASSERT_TRUE(clock.TickTo(b, 52));
    EXPECT_TRUE(b.WaitFor([&] { return b.ReadFile(kButtonFile) == c.after; }))
        << b.ReadFile(kButtonFile);
}

INSTANTIATE_TEST_SUITE_P(Files, PresentButtonFileTest, ::testing::ValuesIn(kPresentButtonFiles),
                         bench::RowName());

TEST_F(StateFiles, ADeletedIngredientFileEmptiesTheLevelsAtTheNextTickAndComesBack) {
    bench::Options options;
    options.files = {{kIngredientFile, "800 50 1"}};
    auto& b = Launch(options);
    ASSERT_TRUE(b.WaitForRowContaining(kWaterRow, "800/1000ml"));
    ASSERT_TRUE(b.WaitForTicks(1));
    b.RemoveFile(kIngredientFile);
    // The next tick, or the one after when the deletion fell inside a tick.
    EXPECT_TRUE(WithinTicks(b, 2, [&] { return b.Row(kWaterRow).ends_with(" 0/1000ml"); }));
    EXPECT_TRUE(b.WaitForTicks(1));
    EXPECT_TRUE(b.Row(kBeansRow).ends_with(" 0/100g")) << b.Row(kBeansRow);
    EXPECT_EQ(b.ReadFile(kIngredientFile), "0 0 0");
}

TEST_F(StateFiles, ADeletedProgressFileIsBackAfterTheNextTick) {
    auto& b = Launch();
    ASSERT_TRUE(b.WaitForTicks(2));
    b.RemoveFile(kBackUpFile);
    EXPECT_TRUE(WithinTicks(b, 2, [&] { return b.FileExists(kBackUpFile); }));
    EXPECT_TRUE(b.WaitFor([&] { return b.ReadFile(kBackUpFile) == "0 0 0 0 0 0 0"; }));
}

TEST_F(StateFiles, KeysBetweenTwoTicksAndQWriteNothing) {
    // Every key that changes a record, then Q, all before the next tick: the files stay exactly
    // as the last tick left them, not rewritten even with the same bytes.
    StandingClock clock;
    clock.Options().files = {{kIngredientFile, "500 50 2"}};
    auto& b = Launch(clock.Options());
    ASSERT_TRUE(clock.TickTo(b, 51));
    ASSERT_TRUE(clock.TickTo(b, 52));
    const Snapshot lastTick = Take(b);
    b.Send("VTDEcq");
    auto status = b.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    const Snapshot afterQuit = Take(b);
    EXPECT_EQ(afterQuit, lastTick) << "after the last tick:\n"
                                   << Describe(lastTick) << "after Q:\n"
                                   << Describe(afterQuit);
    EXPECT_EQ(b.ReadFile(kIngredientFile), "500 50 2");
    EXPECT_EQ(b.ReadFile(kButtonFile), "0 0 200 -1 -1 -1 -1 -1 -1");
}

TEST_F(StateFiles, WhatKeysChangeReachesTheButtonFileAtTheNextTick) {
    auto& b = Launch();
    ASSERT_TRUE(b.WaitForTicks(1));
    b.Send("vt");
    EXPECT_TRUE(
        WithinTicks(b, 2, [&] { return b.ReadFile(kButtonFile) == "0 1 300 -1 -1 -1 -1 -1 -1"; }));
    b.Send("v");
    EXPECT_TRUE(
        WithinTicks(b, 2, [&] { return b.ReadFile(kButtonFile) == "0 1 100 -1 -1 -1 -1 -1 -1"; }));
}

}  // namespace
