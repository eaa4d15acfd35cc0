// The tick's own work kept from one tick to the next: the files' texts formatted again only when
// a record changed, the local time converted again only at a new minute, and the directory
// synced through the descriptor its lock holds, with bytes and times exactly as made afresh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "console/clock.h"
#include "control/step.h"
#include "control/tick.h"
#include "file_replace_fixture.h"
#include "state/directory_lock.h"
#include "state/record_text.h"
#include "state/state_files.h"

namespace {

void ExpectSamePlan(const TickPlan& kept, const TickPlan& fresh, int tick) {
    ASSERT_EQ(kept.writes.size(), fresh.writes.size()) << "tick " << tick;
    for (std::size_t i = 0; i < kept.writes.size(); ++i) {
        const FileImage& a = kept.writes[i];
        const FileImage& b = fresh.writes[i];
        EXPECT_STREQ(a.name, b.name) << "tick " << tick << ", write " << i;
        EXPECT_EQ(a.content, b.content) << "tick " << tick << ", write " << i;
        EXPECT_EQ(a.onlyWhile == nullptr, b.onlyWhile == nullptr) << "tick " << tick;
        EXPECT_EQ(a.holding, b.holding) << "tick " << tick << ", write " << i;
    }
}

// Runs whose plans change shape from tick to tick (a hot run's heating writes no progress, its
// last step writes the ingredient file twice) and then wait, a supply made between ticks: the
// outcome kept from tick to tick plans exactly the bytes a fresh one plans.
TEST(KeptTexts, AKeptOutcomePlansTheBytesOfAFreshOne) {
    struct Case {
        const char* name;
        int32_t mode;
        int32_t temperature;
    };
    for (const Case& c : {Case{"hot", kModeExtract, kHot}, Case{"cold", kModeExtract, kCold},
                          Case{"cleaning", kModeClean, kHot}}) {
        ControllerRecords records;
        records.firstTick = 0;
        records.ingredients = {1000, 100, kBasketEmpty};
        records.button.mode = c.mode;
        records.button.temperature = c.temperature;
        TickOutcome kept;
        TickInput input;
        for (int tick = 0; tick < 40; ++tick) {
            input.tickTime = std::tm{};
            input.tickTime.tm_hour = 9;
            input.tickTime.tm_sec = tick % 60;
            input.tickTime.tm_min = tick / 60;
            if (tick == 30) records.ingredients.water -= 100;  // a supply's change of the record
            ControllerTick(input, records, kept);
            const TickOutcome fresh = ControllerTick(input, records);
            ExpectSamePlan(kept.plan, fresh.plan, tick);
            EXPECT_EQ(kept.records, fresh.records) << c.name << ", tick " << tick;
            records = kept.records;
        }
        EXPECT_FALSE(RunUnderWay(records.backup)) << c.name << ": the run ended";
    }
}

TEST(KeptTexts, ARecordIsFormattedAgainOnlyWhenAFieldChanged) {
    std::string text;
    FormattedFrom from;
    IngredientSensingData levels{800, 50, 0};
    FormatRecordOnChange(text, from, levels);
    EXPECT_EQ(text, "800 50 0");
    text = "left as it was";  // an unchanged record leaves the text alone
    FormatRecordOnChange(text, from, levels);
    EXPECT_EQ(text, "left as it was");
    levels.powder = kBasketSpent;
    FormatRecordOnChange(text, from, levels);
    EXPECT_EQ(text, "800 50 2");
    // Another record of the same values is another text.
    BackUpData backup{800, 50, 0, 0, 0, 0, 0};
    FormatRecordOnChange(text, from, backup);
    EXPECT_EQ(text, "800 50 0 0 0 0 0");
}

// Each second's local time is the C library's, across a minute, an hour, a day, a change to
// summer time and back, and steps of the clock forward and back.
TEST(TickTimes, AreTheLocalTimeOfEachSecond) {
    const char* const previous = std::getenv("TZ");
    const std::string kept = previous != nullptr ? previous : "";
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    // 2026-03-29 00:58:30 UTC, before the change to summer time at 01:00 UTC; and 2026-10-25
    // 00:58:30 UTC, before the change back.
    for (const std::time_t start : {std::time_t{1774745910}, std::time_t{1792889910}}) {
        TickBuffers buffers;
        std::time_t second = start;
        for (int tick = 0; tick < 200; ++tick) {
            const std::time_t step = tick == 120 ? 5 : tick == 150 ? -3 : 1;
            second += step;
            const std::tm got = TickTime(second, buffers);
            const std::tm want = LocalTime(second);
            EXPECT_EQ(got.tm_sec, want.tm_sec) << second;
            EXPECT_EQ(got.tm_min, want.tm_min) << second;
            EXPECT_EQ(got.tm_hour, want.tm_hour) << second;
            EXPECT_EQ(got.tm_mday, want.tm_mday) << second;
            EXPECT_EQ(got.tm_isdst, want.tm_isdst) << second;
            EXPECT_EQ(got.tm_wday, want.tm_wday) << second;
        }
    }
    if (previous != nullptr) {
        setenv("TZ", kept.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

// The renames of a tick are made durable through the working directory's lock, which holds the
// directory open already; a directory no lock holds is opened for its sync.
TEST_F(FileReplace, TheDirectorySyncGoesThroughTheLocksDescriptor) {
    ASSERT_EQ(LockWorkingDirectory(kept_.locks), DirectoryLock::Taken);
    const int lock = kept_.locks.workingDirectory;
    ASSERT_GE(lock, 0);
    Write("A.txt", "1 1 1");
    ASSERT_EQ(Save(FileImage{"A.txt", "2 2 2"}), WriteOutcome::Written);
    EXPECT_EQ(kept_.unsynced, std::vector<std::string>{"."});
    EXPECT_EQ(kept_.unsyncedLocks, std::vector<int>{lock});
    SyncStateDirectory(kept_);
    EXPECT_TRUE(kept_.unsynced.empty());
    EXPECT_TRUE(kept_.unsyncedLocks.empty());
    EXPECT_EQ(fcntl(lock, F_GETFD), FD_CLOEXEC) << "the lock stays open";
    close(lock);
}

// A replaced file keeps bits the umask would take from a new one, and the bits the umask leaves
// need no change after the new file is made.
TEST_F(FileReplace, AReplacementKeepsTheOldBitsWhateverTheUmask) {
    const mode_t old = umask(077);
    for (mode_t mode : {0666, 0644, 0600, 0660, 0604}) {
        Write("A.txt", "1 1 1");
        ASSERT_EQ(chmod("A.txt", mode), 0);
        for (int n = 0; n < 3; ++n) {
            ASSERT_EQ(Save(FileImage{"A.txt", std::to_string(n)}), WriteOutcome::Written);
            struct stat st {};
            ASSERT_EQ(lstat("A.txt", &st), 0);
            EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode << ", write " << n;
        }
        fs::remove("A.txt");
    }
    umask(old);
}

}  // namespace
