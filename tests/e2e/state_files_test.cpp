// The three state files as a person beside the machine finds them: written at the ticks, from
// the records, byte for byte; left alone by keys and by Q; recreated when deleted.
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_test.h"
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

// Seconds of the tick time on the panel's clock row since the bench's start time 09:59:50.
int PanelSecond(const TerminalBench& b) {
    const int shown = bench::SecondsOfDay(bench::RowValue(b.Row(bench::kClockRow)));
    return shown < 0 ? -1 : shown - bench::SecondsOfDay("09:59:50");
}

// True while the tick after the one the panel shows cannot have begun. A tick showing time
// T ran once the process's clock read T+1 and the next needs T+2; the process's fake clock
// started after the bench's, so the bench's fake reckoning is never behind it.
bool NextTickNotYetDue(const TerminalBench& b, int panelSecond) {
    return b.FakeNow() < panelSecond + 2;
}

// A slow fake clock gives half a real second between ticks, room to look at the files.
bench::Options Slow(std::map<std::string, std::string> files = {}) {
    bench::Options options;
    options.speed = 2;
    options.files = std::move(files);
    return options;
}

class StateFiles : public BenchTest {};

TEST_F(StateFiles, AnEmptyDirectoryHoldsTheThreeDefaultFilesAfterTheFirstTick) {
    auto& b = Launch();
    ASSERT_TRUE(b.WaitForRowContaining(16, "09:59:50"));
    const Snapshot s = Take(b);
    ASSERT_EQ(s.files.size(), 3u) << Describe(s);
    EXPECT_EQ(b.ReadFile(kButtonFile), "0 0 200 -1 -1 -1 -1 -1 -1");
    EXPECT_EQ(b.ReadFile(kIngredientFile), "0 0 0");
    EXPECT_EQ(b.ReadFile(kBackUpFile), "0 0 0 0 0 0 0");
}

TEST_F(StateFiles, AButtonFilePresentAtStartIsLeftAtTheFirstTickAndRewrittenAtTheSecond) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;  // the loaded record, in the one-line form
    };
    const Case cases[] = {
        {"nine lines", "0\n1\n300\n10\n30\n11\n45\n1\n100\n", "0 1 300 10 30 11 45 1 100"},
        {"empty", "", "0 0 200 -1 -1 -1 -1 -1 -1"},
        {"+0100 then text", "0 1 +0100 x 7", "0 1 100 -1 -1 -1 -1 -1 -1"},
        {"out of range", "0 1 2147483648 5", "0 1 200 -1 -1 -1 -1 -1 -1"},
    };
    for (const Case& c : cases) {
        bool conclusive = false;
        for (int attempt = 0; attempt < 4 && !conclusive; ++attempt) {
            auto& b = Launch(Slow({{kButtonFile, c.before}}));
            ASSERT_TRUE(b.WaitForRowContaining(16, "09:59:50")) << c.name;
            const std::string afterFirst = b.ReadFile(kButtonFile);
            if (!NextTickNotYetDue(b, 0)) continue;  // too late to tell: try again
            conclusive = true;
            EXPECT_EQ(afterFirst, c.before) << c.name;
            // Rewritten at the second tick: before the third tick's panel shows.
            bool rewritten = false;
            b.WaitFor([&] {
                rewritten = b.ReadFile(kButtonFile) == c.after;
                return rewritten || PanelSecond(b) >= 2;
            });
            EXPECT_TRUE(rewritten) << c.name << ": " << b.ReadFile(kButtonFile);
        }
        EXPECT_TRUE(conclusive) << c.name << ": never looked before the second tick";
    }
}

TEST_F(StateFiles, ADeletedIngredientFileEmptiesTheLevelsAtTheNextTickAndComesBack) {
    bench::Options options;
    options.files = {{kIngredientFile, "800 50 1"}};
    auto& b = Launch(options);
    ASSERT_TRUE(b.WaitForRowContaining(20, "800/1000ml"));
    ASSERT_TRUE(b.WaitForTicks(1));
    b.RemoveFile(kIngredientFile);
    // The next tick, or the one after when the deletion fell inside a tick.
    EXPECT_TRUE(WithinTicks(b, 2, [&] { return b.Row(20).ends_with(" 0/1000ml"); }));
    EXPECT_TRUE(b.WaitForTicks(1));
    EXPECT_TRUE(b.Row(21).ends_with(" 0/100g")) << b.Row(21);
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
    bool conclusive = false;
    for (int attempt = 0; attempt < 4 && !conclusive; ++attempt) {
        auto& b = Launch(Slow({{kIngredientFile, "500 50 2"}}));
        ASSERT_TRUE(b.WaitForTicks(2));
        const int second = PanelSecond(b);
        const Snapshot lastTick = Take(b);
        b.Send("VTDEcq");
        auto status = b.WaitForExit(5);
        // A tick may have come between (and started the run asked for, which holds Q): again.
        if (!NextTickNotYetDue(b, second)) continue;
        conclusive = true;
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
        const Snapshot afterQuit = Take(b);
        EXPECT_EQ(afterQuit, lastTick) << "after the last tick:\n"
                                       << Describe(lastTick) << "after Q:\n"
                                       << Describe(afterQuit);
        EXPECT_EQ(b.ReadFile(kIngredientFile), "500 50 2");
        EXPECT_EQ(b.ReadFile(kButtonFile), "0 0 200 -1 -1 -1 -1 -1 -1");
    }
    EXPECT_TRUE(conclusive) << "never quit before the next tick";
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
