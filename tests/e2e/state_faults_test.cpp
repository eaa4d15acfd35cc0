// The state files under faults: a directory the program may not write, and the process killed
// at any moment, the saves included.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <thread>

#include "bench_test.h"
#include "console/rows.h"
#include "scratch_dir.h"
#include "state/state_files.h"

namespace {

namespace fs = std::filesystem;
using bench::BenchTest;
using bench::Names;
using bench::ScratchDir;
using bench::TerminalBench;

class StateFaults : public BenchTest {};

// A directory the user may not write, holding the user's own files: the machine goes on from
// its records, and no name is made there. Files the user may write are written in place, as a
// rename cannot be made; files whose bits refuse the user keep their bytes. The files are the
// running user's either way (as root, the ordinary user's that the bench runs the machine as),
// so the expectation is the same for root and for anyone else.
struct ReadOnlyDirectory {
    const char* name;
    mode_t fileMode;
    const char* button;       // the button file once the keys have been taken
    const char* ingredients;  // the ingredient file then
};

void PrintTo(const ReadOnlyDirectory& c, std::ostream* out) { *out << c.name; }

class ReadOnlyDirectoryTest : public BenchTest,
                              public ::testing::WithParamInterface<ReadOnlyDirectory> {};

TEST_P(ReadOnlyDirectoryTest, KeepsTheMachineRunningAndMakesNoName) {
    const ReadOnlyDirectory& c = GetParam();
    ScratchDir dir;
    dir.Write(kButtonFile, "0 0 200 -1 -1 -1 -1 -1 -1");
    dir.Write(kIngredientFile, "800 50 1");
    dir.Write(kBackUpFile, "0 0 0 0 0 0 0");
    for (const char* name : {kButtonFile, kIngredientFile, kBackUpFile}) {
        const fs::path path = dir.path / name;
        ASSERT_EQ(chmod(path.c_str(), c.fileMode), 0);
        if (bench::NeedsUserChange()) {
            ASSERT_EQ(chown(path.c_str(), bench::kUnprivilegedId, bench::kUnprivilegedId), 0);
        }
    }
    fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    const auto before = Names(dir.path);
    bench::Options options;
    options.workDir = dir.path;
    options.unprivileged = true;  // root would write into the directory regardless
    auto& b = Launch(options);
    ASSERT_TRUE(b.WaitForRowContaining(kWaterRow, "800/1000ml"));
    ASSERT_TRUE(b.WaitForTicks(3));
    // Keys still act: their changes show on the panel whether or not a file can take them.
    b.Send("vt");
    EXPECT_TRUE(b.WaitForRowContaining(kCupRow, "300ml"));
    EXPECT_TRUE(b.WaitForRowContaining(kTemperatureRow, "냉"));
    b.Send("d");
    EXPECT_TRUE(b.WaitFor([&] { return b.Row(kBasketRow).ends_with("X"); }));
    ASSERT_TRUE(b.WaitForTicks(3));
    EXPECT_TRUE(b.Running());
    EXPECT_TRUE(b.Row(kCupRow).ends_with("300ml")) << b.Row(kCupRow);

    EXPECT_EQ(Names(dir.path), before);
    EXPECT_EQ(b.ReadFile(kButtonFile), c.button);
    EXPECT_EQ(b.ReadFile(kIngredientFile), c.ingredients);
    EXPECT_EQ(b.ReadFile(kBackUpFile), "0 0 0 0 0 0 0");

    b.Send("q");
    auto status = b.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

const ReadOnlyDirectory kReadOnlyDirectories[] = {
    {"writable_files_written_in_place", 0644, "0 1 300 -1 -1 -1 -1 -1 -1", "800 50 0"},
    {"read_only_files_as_they_were", 0444, "0 0 200 -1 -1 -1 -1 -1 -1", "800 50 1"},
};

INSTANTIATE_TEST_SUITE_P(Files, ReadOnlyDirectoryTest, ::testing::ValuesIn(kReadOnlyDirectories),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateFaults, AnEmptyReadOnlyDirectoryStillTicksAndQuits) {
    ScratchDir dir;
    fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    bench::Options options;
    options.workDir = dir.path;
    options.unprivileged = true;
    auto& b = Launch(options);
    ASSERT_TRUE(b.WaitForTicks(4));
    b.Send("EVCT");
    ASSERT_TRUE(b.WaitForTicks(3));
    // Missing files give the defaults at every tick, and the panel keeps showing them.
    EXPECT_TRUE(b.Row(kStateRow).ends_with("대기중")) << b.Row(kStateRow);
    EXPECT_TRUE(b.Row(kCupRow).ends_with("200ml")) << b.Row(kCupRow);
    EXPECT_TRUE(b.Row(kWaterRow).ends_with(" 0/1000ml")) << b.Row(kWaterRow);
    EXPECT_TRUE(Names(dir.path).empty());
    b.Send("Q");
    auto status = b.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

// A state file that opens but whose every read fails, as a link to the process's own memory
// does (nothing is mapped at its start): the start stops at once with the file's name and the
// reason, before the terminal or a file is touched, rather than read it again and again.
class FileWhoseReadsFail : public BenchTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FileWhoseReadsFail, StopsTheStartWithItsNameAtOnce) {
    const std::string name = GetParam();
    const std::map<std::string, std::string> files = {{kButtonFile, "0 1 300 -1 -1 -1 -1 -1 -1"},
                                                      {kIngredientFile, "800 50 0"},
                                                      {kBackUpFile, "0 0 0 0 0 0 0"}};
    ScratchDir dir;
    for (const auto& [file, text] : files) {
        if (file != name) dir.Write(file, text);
    }
    fs::create_symlink("/proc/self/mem", dir.path / name);
    bench::Options options;
    options.workDir = dir.path;
    auto& b = Launch(options);
    const auto status = b.WaitForExit();
    ASSERT_TRUE(status.has_value()) << "the start hangs";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
    std::string screen;
    for (int row = 1; row <= bench::kRows; ++row) screen += b.Row(row);
    EXPECT_EQ(screen, "coffee-sim: cannot read " + name + ": Input/output error");
    EXPECT_EQ(b.CurrentSettings().c_lflag, b.InitialSettings().c_lflag);
    for (const auto& [file, text] : files) {
        if (file != name) {
            EXPECT_EQ(dir.Read(file), text) << file;
        }
    }
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.path / name)));
    EXPECT_EQ(Names(dir.path).size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Files, FileWhoseReadsFail,
                         ::testing::Values(kButtonFile, kIngredientFile, kBackUpFile),
                         [](const auto& info) {
                             const std::string file = info.param;
                             return file.substr(0, file.find('.'));
                         });

// A state file as it must always be found: exactly n signed 32-bit integers written plainly,
// one space between them, nothing before or after.
bool WellFormed(const std::string& text, int n) {
    static const std::regex number("(0|-?[1-9][0-9]{0,9})");
    std::size_t pos = 0;
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != ' ') return false;
            ++pos;
        }
        std::size_t end = text.find(' ', pos);
        if (end == std::string::npos) end = text.size();
        const std::string field = text.substr(pos, end - pos);
        if (!std::regex_match(field, number)) return false;
        const long long value = std::stoll(field);
        if (value < INT32_MIN || value > INT32_MAX) return false;
        pos = end;
    }
    return pos == text.size();
}

TEST(StateFileShape, WellFormedAcceptsOnlyWholeFiles) {
    EXPECT_TRUE(WellFormed("0 0 200 -1 -1 -1 -1 -1 -1", 9));
    EXPECT_TRUE(WellFormed("-2147483648 2147483647 0", 3));
    for (const char* bad : {"", "0 0", "0 0 ", "0 0 0\n", " 0 0 0", "0  0 0", "0 0 00", "0 -0 0",
                            "0 0 2147483648", "0 0 0 0", "0 0 +1"}) {
        EXPECT_FALSE(WellFormed(bad, 3)) << '"' << bad << '"';
    }
}

TEST_F(StateFaults, KilledAtAHundredRandomMomentsTheFilesAreAlwaysWhole) {
    constexpr int kKills = 100;
    constexpr int kSpeed = 100;  // a tick every 10 ms of real time
    constexpr double kPeriodMs = 1000.0 / kSpeed;
    // COFFEE_KILL_SEED repeats a run whose seed a failure printed.
    const char* given = std::getenv("COFFEE_KILL_SEED");
    const unsigned seed = given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                                           : std::random_device{}();
    std::printf("[ seed %u, %d kills ]\n", seed, kKills);
    std::mt19937 random(seed);

    bench::Options options;
    options.speed = kSpeed;
    options.files = {{kButtonFile, "0 0 200 -1 -1 -1 -1 -1 -1"},
                     {kIngredientFile, "1000 100 0"},
                     {kBackUpFile, "0 0 0 0 0 0 0"}};
    auto& b = Launch(options);
    const std::vector<std::string> buttons = [] {
        std::vector<std::string> all;
        for (const char* t : {"0", "1"}) {
            for (const char* c : {"100", "200", "300"}) {
                all.push_back(std::string("0 ") + t + " " + c + " -1 -1 -1 -1 -1 -1");
            }
        }
        return all;
    }();

    int duringSave = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        if (kill > 0) b.Start();
        ASSERT_TRUE(b.WaitForTicks(1)) << "kill " << kill;
        // A key changes the button record, so the button file changes from tick to tick.
        b.Send(random() % 2 == 0 ? "v" : "t");
        // Half the kills anywhere in the next two periods, half just before the next tick's
        // panel, where its saves are.
        std::uniform_real_distribution<double> anywhere(0, 2 * kPeriodMs);
        std::uniform_real_distribution<double> nearSave(kPeriodMs - 3, kPeriodMs + 0.5);
        const double delayMs = kill % 2 == 0 ? anywhere(random) : nearSave(random);
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int>(delayMs * 1000)));
        b.Kill(SIGKILL);
        auto status = b.WaitForExit();
        ASSERT_TRUE(status.has_value()) << "kill " << kill;
        ASSERT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL)
            << "kill " << kill << ": the process ended by itself, status " << *status;

        const std::string button = b.ReadFile(kButtonFile);
        const std::string ingredients = b.ReadFile(kIngredientFile);
        const std::string backup = b.ReadFile(kBackUpFile);
        ASSERT_TRUE(WellFormed(button, 9)) << "kill " << kill << ": \"" << button << '"';
        ASSERT_TRUE(WellFormed(ingredients, 3)) << "kill " << kill << ": \"" << ingredients << '"';
        ASSERT_TRUE(WellFormed(backup, 7)) << "kill " << kill << ": \"" << backup << '"';
        EXPECT_NE(std::find(buttons.begin(), buttons.end(), button), buttons.end()) << button;
        EXPECT_EQ(ingredients, "1000 100 0");
        EXPECT_EQ(backup, "0 0 0 0 0 0 0");
        if (Names(b.Dir()).size() > 3) ++duringSave;
    }
    std::printf("[ %d kills, %d of them in the middle of a save ]\n", kKills, duringSave);

    // After the last kill the machine starts again, and its writes clear away what the kills left.
    b.Start();
    ASSERT_TRUE(b.WaitForTicks(3));
    b.Send("q");
    ASSERT_TRUE(b.WaitForExit().has_value());
    EXPECT_EQ(Names(b.Dir()),
              (std::vector<std::string>{kBackUpFile, kButtonFile, kIngredientFile}));
}

}  // namespace
