// The state files' bytes and the read rule that loads them back, as tables of cases.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "state/file_replace.h"
#include "state/kept_files.h"
#include "state/state_files.h"

#include "file_size_limit.h"
#include "own_device.h"
#include "record_bytes.h"
#include "scratch_cwd.h"
#include "unprivileged.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

std::vector<int32_t> Values(const ButtonDetectionData& b) {
    return {b.mode,          b.temperature,         b.concentration,
            b.cleanHour,     b.cleanMinute,         b.extractHour,
            b.extractMinute, b.reservedTemperature, b.reservedConcentration};
}

// A record that differs from the defaults in every field, so that a field left alone shows.
ButtonDetectionData Marked() {
    return {.mode = 91,
            .temperature = 92,
            .concentration = 93,
            .cleanHour = 94,
            .cleanMinute = 95,
            .extractHour = 96,
            .extractMinute = 97,
            .reservedTemperature = 98,
            .reservedConcentration = 99};
}

struct ReadCase {
    const char* name;
    std::string text;
    std::vector<int32_t> expected;  // the record after reading into Marked()
};

TEST(ReadRule, ButtonFileFieldsAreReadUntilTheFirstUnreadableOne) {
    const ReadCase cases[] = {
        {"one line", "1 0 300 7 30 8 45 1 100", {1, 0, 300, 7, 30, 8, 45, 1, 100}},
        {"nine lines with a final line end",
         "2\n1\n100\n-1\n-1\n6\n5\n0\n300\n",
         {2, 1, 100, -1, -1, 6, 5, 0, 300}},
        {"every kind of white space",
         " \t\n\r\v\f1\t\t2\r\n3\f4\v5  6\n\n7 8 9 \n",
         {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"1 0 x", "1 0 x", {1, 0, 93, 94, 95, 96, 97, 98, 99}},
        {"+05", "+05 -07 0005", {5, -7, 5, 94, 95, 96, 97, 98, 99}},
        {"empty", "", {91, 92, 93, 94, 95, 96, 97, 98, 99}},
        {"only white space", " \n\t ", {91, 92, 93, 94, 95, 96, 97, 98, 99}},
        {"extra text after the last field",
         "1 2 3 4 5 6 7 8 9 10 junk\n",
         {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"text glued to the last field", "1 2 3 4 5 6 7 8 9x", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"a field ends at a non-digit", "12ab 3", {12, 92, 93, 94, 95, 96, 97, 98, 99}},
        {"short file", "4 1", {4, 1, 93, 94, 95, 96, 97, 98, 99}},
        {"a sign without digits", "1 - 2", {1, 92, 93, 94, 95, 96, 97, 98, 99}},
        {"a sign then a blank", "1 + 2", {1, 92, 93, 94, 95, 96, 97, 98, 99}},
        {"two signs", "1 +-2", {1, 92, 93, 94, 95, 96, 97, 98, 99}},
        {"largest and smallest 32-bit values",
         "2147483647 -2147483648 +2147483647",
         {kMax, kMin, kMax, 94, 95, 96, 97, 98, 99}},
        {"one past the largest", "1 2147483648 3", {1, 92, 93, 94, 95, 96, 97, 98, 99}},
        {"one past the smallest", "1 -2147483649 3", {1, 92, 93, 94, 95, 96, 97, 98, 99}},
        {"far out of range", "1 99999999999999999999999 3", {1, 92, 93, 94, 95, 96, 97, 98, 99}},
        {"2^32 does not wrap to 0", "4294967296", {91, 92, 93, 94, 95, 96, 97, 98, 99}},
        {"leading zeros keep a number in range",
         "000000000002147483647",
         {kMax, 92, 93, 94, 95, 96, 97, 98, 99}},
        {"a NUL byte stops reading", std::string("1 2\0 3", 6), {1, 2, 93, 94, 95, 96, 97, 98, 99}},
    };
    for (const ReadCase& c : cases) {
        ButtonDetectionData b = Marked();
        ParseButtonFile(c.text, b);
        EXPECT_EQ(Values(b), c.expected) << c.name;
    }
}

// A progress record with 9 in every field, none of them a default.
BackUpData Nines() {
    return {.brewing = 9,
            .heating = 9,
            .grinding = 9,
            .extracting = 9,
            .cleaning = 9,
            .startWater = 9,
            .startBeans = 9};
}

TEST(ReadRule, IngredientAndProgressFilesReadTheirOwnFieldCount) {
    IngredientSensingData i{.water = 1, .beans = 2, .powder = 3};
    ParseIngredientFile("800 50 2 9 9", i);
    EXPECT_EQ(i, (IngredientSensingData{.water = 800, .beans = 50, .powder = 2}));

    IngredientSensingData partial{.water = 1, .beans = 2, .powder = 3};
    ParseIngredientFile("700 x", partial);
    EXPECT_EQ(partial, (IngredientSensingData{.water = 700, .beans = 2, .powder = 3}));

    BackUpData p = Nines();
    ParseBackUpFile("1\n2\n0\n1\n0\n300\n100\n", p);
    EXPECT_EQ(p, (BackUpData{.brewing = 1,
                             .heating = 2,
                             .grinding = 0,
                             .extracting = 1,
                             .cleaning = 0,
                             .startWater = 300,
                             .startBeans = 100}));

    BackUpData empty = Nines();
    ParseBackUpFile("", empty);
    EXPECT_EQ(empty, Nines());
}

TEST(FileBytes, ButtonFileIsTheFieldsWithSingleSpacesAndNoLineEnd) {
    struct Case {
        ButtonDetectionData record;
        std::string bytes;
    };
    const Case cases[] = {
        {ButtonDetectionData{}, "0 0 200 -1 -1 -1 -1 -1 -1"},
        {{.mode = 3,
          .temperature = 1,
          .concentration = 300,
          .cleanHour = 7,
          .cleanMinute = 5,
          .extractHour = 23,
          .extractMinute = 59,
          .reservedTemperature = 1,
          .reservedConcentration = 100},
         "3 1 300 7 5 23 59 1 100"},
        {{.mode = -5,
          .temperature = -1,
          .concentration = -300,
          .cleanHour = -10,
          .cleanMinute = -0,
          .extractHour = -7,
          .extractMinute = -8,
          .reservedTemperature = -9,
          .reservedConcentration = -100},
         "-5 -1 -300 -10 0 -7 -8 -9 -100"},
        {{.mode = kMax,
          .temperature = kMin,
          .concentration = kMax,
          .cleanHour = kMin,
          .cleanMinute = kMax,
          .extractHour = kMin,
          .extractMinute = kMax,
          .reservedTemperature = kMin,
          .reservedConcentration = kMax},
         "2147483647 -2147483648 2147483647 -2147483648 2147483647 -2147483648 2147483647 "
         "-2147483648 2147483647"},
    };
    for (const Case& c : cases) EXPECT_EQ(RecordBytes(c.record), c.bytes);
    EXPECT_EQ(RecordBytes(ButtonDetectionData{}).size(), 25u);
}

TEST(FileBytes, IngredientAndProgressFilesAreTheFieldsWithSingleSpacesAndNoLineEnd) {
    EXPECT_EQ(RecordBytes(IngredientSensingData{}), "0 0 0");
    EXPECT_EQ(RecordBytes(IngredientSensingData{.water = 1000, .beans = 100, .powder = 2}),
              "1000 100 2");
    EXPECT_EQ(RecordBytes(IngredientSensingData{.water = -20, .beans = kMin, .powder = kMax}),
              "-20 -2147483648 2147483647");
    EXPECT_EQ(RecordBytes(BackUpData{}), "0 0 0 0 0 0 0");
    EXPECT_EQ(RecordBytes(BackUpData{.brewing = 1,
                                     .heating = 2,
                                     .grinding = 0,
                                     .extracting = 1,
                                     .cleaning = 0,
                                     .startWater = 300,
                                     .startBeans = 100}),
              "1 2 0 1 0 300 100");
    EXPECT_EQ(RecordBytes(BackUpData{.brewing = kMin,
                                     .heating = -1,
                                     .grinding = kMax,
                                     .extracting = 0,
                                     .cleaning = -2,
                                     .startWater = kMax,
                                     .startBeans = kMin}),
              "-2147483648 -1 2147483647 0 -2 2147483647 -2147483648");
}

TEST(FileBytes, WhatIsWrittenReadsBackAsTheSameRecord) {
    const ButtonDetectionData records[] = {
        ButtonDetectionData{},
        {.mode = kMin,
         .temperature = kMax,
         .concentration = -1,
         .cleanHour = 0,
         .cleanMinute = 1,
         .extractHour = -2147483647,
         .extractMinute = 2147483646,
         .reservedTemperature = 250,
         .reservedConcentration = 9},
    };
    for (const ButtonDetectionData& written : records) {
        ButtonDetectionData read = Marked();
        ParseButtonFile(RecordBytes(written), read);
        EXPECT_EQ(read, written);
    }
}

// The controllers, the save and the load against real files in a directory of their own.
class StateFilesOnDisk : public InScratchDirectory {
protected:
    static bool Exists(const char* name) {
        return std::filesystem::exists(std::filesystem::symlink_status(name));
    }
    // A directory where the file's temporary file must go makes every write of it fail.
    static void BlockWrites(const char* name) {
        const std::string temporary = TemporaryFileName(name);
        ASSERT_EQ(mkdir(temporary.c_str(), 0700), 0);
        ASSERT_EQ(mkdir((temporary + "/keep").c_str(), 0700), 0);
    }

    // One keeper through a whole test, as one process keeps the files through its life.
    KeptFiles kept_;
};

TEST_F(StateFilesOnDisk, TheFileControllersSeeARegularFileThatOpensForReading) {
    EXPECT_FALSE(ButtonInterfaceController(kept_));
    EXPECT_FALSE(SensorInterfaceController(kept_));
    Write(kButtonFile, "");
    Write(kIngredientFile, "junk");
    EXPECT_TRUE(ButtonInterfaceController(kept_));
    EXPECT_TRUE(SensorInterfaceController(kept_));
    EXPECT_EQ(Read(kIngredientFile), "junk") << "a look writes nothing";
    std::filesystem::remove(kIngredientFile);
    ASSERT_EQ(mkfifo(kIngredientFile, 0600), 0);
    EXPECT_FALSE(SensorInterfaceController(kept_)) << "a FIFO is no state file";
}

// A plan may name a file twice; its writes land in order, each whole.
TEST_F(StateFilesOnDisk, APlanIsSavedInItsOrderWithAFileWrittenTwice) {
    Write(kIngredientFile, "1 1 1");
    const FileImage plan[] = {{kIngredientFile, "1000 100 0"},
                              {kButtonFile, "1 0 200 -1 -1 -1 -1 -1 -1"},
                              {kBackUpFile, "1 1 0 0 0 1000 100"},
                              {kIngredientFile, "1000 98 0"}};
    EXPECT_TRUE(SaveStateFiles(plan, kept_));
    EXPECT_EQ(Read(kIngredientFile), "1000 98 0");
    EXPECT_EQ(Read(kButtonFile), "1 0 200 -1 -1 -1 -1 -1 -1");
    EXPECT_EQ(Read(kBackUpFile), "1 1 0 0 0 1000 100");
    EXPECT_FALSE(Exists(TemporaryFileName(kIngredientFile).c_str()));
}

// The files of a machine about to start a run, and the plan of its first step.
const FileImage kFirstStep[] = {{kIngredientFile, "900 50 0"},
                                {kButtonFile, "1 0 100 -1 -1 -1 -1 -1 -1"},
                                {kBackUpFile, "1 0 0 0 0 900 50"},
                                {kIngredientFile, "890 50 0"}};

class BeforeARun : public StateFilesOnDisk {
protected:
    void SetUp() override {
        StateFilesOnDisk::SetUp();
        Write(kButtonFile, "2 1 300 -1 -1 -1 -1 -1 -1");
        Write(kIngredientFile, "800 50 0");
        Write(kBackUpFile, "0 0 0 0 0 0 0");
    }
};

// A progress file that cannot be written keeps the levels of a run from none of their saves.
TEST_F(BeforeARun, ANameThatCannotBeWrittenFailsAloneAndTheRestIsSaved) {
    BlockWrites(kBackUpFile);
    EXPECT_FALSE(SaveStateFiles(kFirstStep, kept_));
    EXPECT_EQ(Read(kIngredientFile), "890 50 0");
    EXPECT_EQ(Read(kButtonFile), "1 0 100 -1 -1 -1 -1 -1 -1");
    EXPECT_EQ(Read(kBackUpFile), "0 0 0 0 0 0 0");
}

// A disk that refuses a write stops the plan: no later file moves on without an earlier one.
TEST_F(BeforeARun, ADiskThatRefusesAWriteStopsThePlan) {
    bool saved = true;
    {
        SmallFileLimit full(10);  // the button file's write stops part-way
        saved = SaveStateFiles(kFirstStep, kept_);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(Read(kIngredientFile), "800 50 0");
    EXPECT_EQ(Read(kButtonFile), "2 1 300 -1 -1 -1 -1 -1 -1");
    EXPECT_EQ(Read(kBackUpFile), "0 0 0 0 0 0 0");
}

TEST_F(StateFilesOnDisk, TheStartUpLoadReadsWhatOpensAndAtMostSixtyFourKiB) {
    const StateFileLoad empty = LoadStateFiles();
    EXPECT_EQ(empty.texts, StateFileTexts{});
    EXPECT_EQ(empty.unreadable, nullptr);

    // The load reads the first 64 KiB; a field the limit cuts is not read, as at the end of
    // the file, so no number is read short.
    const struct {
        std::string text;
        std::vector<int32_t> expected;
    } bounded[] = {
        {std::string(1 << 20, ' ') + "1 0 x", {91, 92, 93, 94, 95, 96, 97, 98, 99}},
        {std::string(65536 - 6, ' ') + "1 0 300 5", {1, 0, 93, 94, 95, 96, 97, 98, 99}},
        {std::string(65536 - 7, ' ') + "1 0 -300 5", {1, 0, 93, 94, 95, 96, 97, 98, 99}},
        {std::string(65536 - 7, ' ') + "1 0 300 5", {1, 0, 300, 94, 95, 96, 97, 98, 99}},
        {std::string(65536 - 8, ' ') + "1 0 300 5", {1, 0, 300, 94, 95, 96, 97, 98, 99}},
        {std::string(65535, ' ') + "800 50 0", {91, 92, 93, 94, 95, 96, 97, 98, 99}},
    };
    for (const auto& c : bounded) {
        ButtonDetectionData b = Marked();
        Write(kButtonFile, c.text);
        const StateFileLoad load = LoadStateFiles();
        ASSERT_TRUE(load.texts.button.has_value());
        ParseButtonFile(*load.texts.button, b);
        EXPECT_EQ(Values(b), c.expected) << c.text.size() << " bytes";
    }

    Write(kIngredientFile, "800\n50\n2\n");
    EXPECT_EQ(LoadStateFiles().texts.ingredients, "800\n50\n2\n");

    // A FIFO, a directory, a device, a dangling link or a loop of links under the name count
    // as missing: the load neither waits for a writer nor opens the device.
    ASSERT_EQ(mkfifo(kBackUpFile, 0600), 0);
    EXPECT_EQ(LoadStateFiles().texts.backup, std::nullopt);
    std::filesystem::remove(kBackUpFile);
    ASSERT_EQ(mkdir(kBackUpFile, 0700), 0);
    EXPECT_EQ(LoadStateFiles().texts.backup, std::nullopt);
    std::filesystem::remove(kBackUpFile);
    // The device is a node of the test's own, with the numbers of /dev/zero where root may
    // make one, so nothing a faulty load did through the link could reach the machine's.
    const std::string zero = bench::MakeOwnDevice(dir_ / "zero-device", "/dev/zero");
    for (const std::string& to : {zero, std::string("no-such-file"), std::string(kBackUpFile)}) {
        std::filesystem::create_symlink(to, kBackUpFile);
        const StateFileLoad load = LoadStateFiles();
        EXPECT_EQ(load.texts.backup, std::nullopt) << to;
        EXPECT_EQ(load.unreadable, nullptr) << to;
        std::filesystem::remove(kBackUpFile);
    }
}

// A file that is there and cannot be read is named, with the reason, and is not taken as
// missing: its defaults would otherwise be written over the operator's saved state.
TEST_F(StateFilesOnDisk, AFileThatIsThereButCannotBeReadIsNamed) {
    if (bench::NeedsUserChange()) {
        ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);  // for the ordinary user the test runs as
    }
    for (const char* name : {kButtonFile, kIngredientFile, kBackUpFile}) {
        SCOPED_TRACE(name);
        Write(kButtonFile, "1 1 300 -1 -1 -1 -1 -1 -1");
        Write(kIngredientFile, "800 50 0");
        Write(kBackUpFile, "0 0 0 0 0 0 0");
        ASSERT_EQ(chmod(name, 0200), 0);
        if (bench::NeedsUserChange()) {
            for (const char* file : {kButtonFile, kIngredientFile, kBackUpFile}) {
                ASSERT_EQ(chown(file, bench::kUnprivilegedId, bench::kUnprivilegedId), 0);
            }
        }
        const bench::ChildResult child = bench::RunUnprivileged([name] {
            const StateFileLoad load = LoadStateFiles();
            if (load.unreadable == nullptr || std::string(load.unreadable) != name) return 1;
            return load.error == EACCES ? 0 : 2;
        });
        ASSERT_EQ(child.failure, "");
        ASSERT_TRUE(WIFEXITED(child.status)) << "wait status " << child.status;
        EXPECT_EQ(WEXITSTATUS(child.status), 0);
        ASSERT_EQ(chmod(name, 0600), 0);
    }

    // No descriptor left to open one with.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    const bench::ChildResult child = bench::RunUnprivileged([] {
        rlimit none{};
        if (setrlimit(RLIMIT_NOFILE, &none) != 0) return 3;
        const StateFileLoad load = LoadStateFiles();
        if (load.unreadable == nullptr || std::string(load.unreadable) != kButtonFile) return 1;
        return load.error == EMFILE ? 0 : 2;
    });
    ASSERT_EQ(child.failure, "");
    ASSERT_TRUE(WIFEXITED(child.status)) << "wait status " << child.status;
    EXPECT_EQ(WEXITSTATUS(child.status), 0);
}

}  // namespace
