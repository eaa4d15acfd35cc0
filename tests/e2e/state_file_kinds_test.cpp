// The state files as their owner set them up: a FIFO or a terminal under a state file's name,
// permission bits and owners that replacements keep, a file the user may not write, a file the
// user may not read, a huge file at start-up, and a second program started in a directory that
// already has one or that cannot be opened to hold the lock.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_test.h"
#include "console/rows.h"
#include "layout_check.h"
#include "own_device.h"
#include "scratch_dir.h"
#include "state/state_files.h"
#include "state_file_bytes.h"

namespace {

using bench::kDefaultButton;
using bench::kNoRun;

namespace fs = std::filesystem;
using bench::BenchTest;
using bench::ScratchDir;
using bench::TerminalBench;

bool Waiting(const TerminalBench& b) { return b.Row(kStateRow) == "            현재 상태 대기중"; }

void ExpectQuitsWithZero(TerminalBench& b) {
    b.Send("q");
    auto status = b.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

// Gives a file to the ordinary user the bench runs the simulator as, when the test runs as root.
void GiveToOrdinaryUser(const fs::path& path) {
    if (geteuid() == 0) {
        ASSERT_EQ(lchown(path.c_str(), bench::kUnprivilegedId, bench::kUnprivilegedId), 0);
    }
}

// Something that is no regular file under a state file's name: a FIFO, replaced by a regular
// file at the first write, or a link to a terminal device, which is left as it is and never
// opened for writing. Neither is waited on or read.
struct NotAFile {
    const char* name;
    const char* file;
    bool fifo;          // false: a link to a node with the numbers of /dev/tty
    const char* after;  // what the FIFO's replacement holds
};

void PrintTo(const NotAFile& c, std::ostream* out) { *out << c.name; }

class NotAFileTest : public BenchTest, public ::testing::WithParamInterface<NotAFile> {};

TEST_P(NotAFileTest, TicksGoOnKeysAreTakenAndQQuits) {
    const NotAFile& c = GetParam();
    ScratchDir dir;
    ScratchDir devices("coffee-devices");
    if (c.fifo) {
        ASSERT_EQ(mkfifo((dir.path / c.file).c_str(), 0600), 0);
    } else {
        // The test's own node, never /dev/tty itself: a save that wrote through the link
        // would replace the node, not the machine's device.
        fs::create_symlink(bench::MakeOwnDevice(devices.path / "tty", "/dev/tty"),
                           dir.path / c.file);
    }
    bench::Options options;
    options.workDir = dir.path;
    auto& b = Launch(options);
    ASSERT_TRUE(b.WaitForTicks(3));
    if (c.fifo) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path / c.file)));
        EXPECT_EQ(b.ReadFile(c.file), c.after);
    } else {
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.path / c.file)));
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(devices.path / "tty")))
            << "written through the link";
    }
    ASSERT_TRUE(b.WaitForKeyRead());
    b.Send("v");
    EXPECT_TRUE(
        b.WaitForRowContaining(kCupRow, c.fifo || c.file != kButtonFile ? "300ml" : "200ml"));
    ExpectQuitsWithZero(b);
}

const NotAFile kNotFiles[] = {
    {"fifo_button", kButtonFile, true, kDefaultButton},
    {"fifo_ingredients", kIngredientFile, true, "0 0 0"},
    {"fifo_progress", kBackUpFile, true, kNoRun},
    {"tty_button", kButtonFile, false, nullptr},
    {"tty_ingredients", kIngredientFile, false, nullptr},
    {"tty_progress", kBackUpFile, false, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Kinds, NotAFileTest, ::testing::ValuesIn(kNotFiles),
                         [](const auto& info) { return std::string(info.param.name); });

class KeptModes : public BenchTest, public ::testing::WithParamInterface<mode_t> {};

TEST_P(KeptModes, SurviveManyReplacementsWithTheOwnerAndGroup) {
    const mode_t mode = GetParam();
    // As root the files belong to another user, whom the replacements must keep.
    const bool root = geteuid() == 0;
    ScratchDir dir;
    dir.Write(kButtonFile, kDefaultButton);
    dir.Write(kIngredientFile, "1000 0 0");
    dir.Write(kBackUpFile, kNoRun);
    for (const char* name : {kButtonFile, kIngredientFile, kBackUpFile}) {
        ASSERT_EQ(chmod((dir.path / name).c_str(), mode), 0);
        if (root) {
            ASSERT_EQ(
                chown((dir.path / name).c_str(), bench::kUnprivilegedId, bench::kUnprivilegedId),
                0);
        }
    }
    bench::Options options;
    options.workDir = dir.path;
    auto& b = Launch(options);
    ASSERT_TRUE(b.WaitForTicks(1));
    for (int i = 0; i < 4; ++i) {
        b.Send("v");
        ASSERT_TRUE(b.WaitForTicks(2));
    }
    b.Send("C");
    ASSERT_TRUE(b.WaitFor([&] { return !Waiting(b); }));
    ASSERT_TRUE(b.WaitFor([&] { return Waiting(b); }));
    ASSERT_TRUE(b.WaitForTicks(2));
    EXPECT_EQ(b.ReadFile(kIngredientFile), "500 0 0");
    EXPECT_EQ(b.ReadFile(kButtonFile), "0 0 300 -1 -1 -1 -1 -1 -1");
    for (const char* name : {kButtonFile, kIngredientFile, kBackUpFile}) {
        struct stat st {};
        ASSERT_EQ(lstat((dir.path / name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << name;
        if (root) {
            EXPECT_EQ(st.st_uid, bench::kUnprivilegedId) << name;
            EXPECT_EQ(st.st_gid, bench::kUnprivilegedId) << name;
        }
    }
    ExpectQuitsWithZero(b);
}

INSTANTIATE_TEST_SUITE_P(Modes, KeptModes, ::testing::Values(0600, 0640, 0604),
                         [](const auto& info) {
                             char name[8];
                             std::snprintf(name, sizeof name, "m%04o", info.param);
                             return std::string(name);
                         });

// A read-only state file of the user the machine runs as, and keys that change its record.
struct ReadOnly {
    const char* name;
    const char* file;
    const char* content;
    const char* keys;
    int row;
    const char* shown;  // on the row once the machine has acted on the keys
};

void PrintTo(const ReadOnly& c, std::ostream* out) { *out << c.name; }

class ReadOnlyFile : public BenchTest, public ::testing::WithParamInterface<ReadOnly> {};

TEST_P(ReadOnlyFile, KeepsItsBytesWhileTheMachineGoesOn) {
    const ReadOnly& c = GetParam();
    ScratchDir dir;
    dir.Write(kButtonFile, kDefaultButton);
    dir.Write(kIngredientFile, "800 0 0");
    dir.Write(kBackUpFile, kNoRun);
    for (const char* name : {kButtonFile, kIngredientFile, kBackUpFile}) {
        GiveToOrdinaryUser(dir.path / name);
    }
    ASSERT_EQ(chmod((dir.path / c.file).c_str(), 0444), 0);
    bench::Options options;
    options.workDir = dir.path;
    options.unprivileged = true;
    auto& b = Launch(options);
    ASSERT_TRUE(b.WaitForTicks(2));
    b.Send(c.keys);
    EXPECT_TRUE(b.WaitForRowContaining(c.row, c.shown, 20));
    ASSERT_TRUE(b.WaitFor([&] { return Waiting(b); }, 20));
    ASSERT_TRUE(b.WaitForTicks(2));
    EXPECT_EQ(b.ReadFile(c.file), c.content);
    struct stat st {};
    ASSERT_EQ(lstat((dir.path / c.file).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator{}), 3);
    ExpectQuitsWithZero(b);
}

const ReadOnly kReadOnly[] = {
    {"button", kButtonFile, kDefaultButton, "v", 18, "300ml"},
    {"ingredients_through_a_cleaning", kIngredientFile, "800 0 0", "C", 20, " 300/1000ml"},
};

INSTANTIATE_TEST_SUITE_P(Files, ReadOnlyFile, ::testing::ValuesIn(kReadOnly),
                         [](const auto& info) { return std::string(info.param.name); });

// Bytes the process has read through read() and its kind, from /proc.
long long BytesRead(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    for (std::string key; in >> key;) {
        long long value = 0;
        in >> value;
        if (key == "rchar:") return value;
    }
    return -1;
}

class HugeFile : public BenchTest {};

TEST_F(HugeFile, TwoHundredMegabytesOfBlanksAreNotReadPastTheFirst64KiB) {
    ScratchDir dir;
    {
        std::ofstream out(dir.path / kButtonFile, std::ios::binary);
        const std::string blanks(1 << 20, ' ');
        for (int i = 0; i < 200; ++i) out << blanks;
        out << "1 1 300";  // past the first 64 KiB: the end of the file, as far as the load goes
    }
    bench::Options options;
    options.workDir = dir.path;
    auto& b = Launch(options);
    ASSERT_TRUE(b.WaitForTicks(1));
    const long long read = BytesRead(b.ProgramPid());
    EXPECT_GE(read, 0);
    EXPECT_LT(read, 8LL << 20) << "bytes read by the first tick";
    EXPECT_TRUE(b.Row(kCupRow).ends_with("200ml")) << b.Row(kCupRow);
    ASSERT_TRUE(b.WaitForTicks(2));
    EXPECT_EQ(b.ReadFile(kButtonFile), kDefaultButton);
    ExpectQuitsWithZero(b);
}

class SecondProgram : public BenchTest {};

TEST_F(SecondProgram, InTheSameDirectoryExitsWithOneAndItsMessageWhileTheFirstGoesOn) {
    auto& first = Launch();
    ASSERT_TRUE(first.WaitForTicks(2));
    const std::string files[] = {first.ReadFile(kButtonFile), first.ReadFile(kIngredientFile),
                                 first.ReadFile(kBackUpFile)};
    const auto identity = bench::FileIdentity(first.Dir() + "/" + kButtonFile);

    bench::Options options;
    options.workDir = first.Dir();
    auto& second = Launch(options);
    auto status = second.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
    // One line on standard error and nothing else: no menu, no clear, the terminal as it was.
    EXPECT_EQ(second.Screen(), "coffee-sim: 이 디렉터리에서 이미 실행 중입니다\n" +
                                   std::string(bench::kRows - 1, '\n'));
    const termios now = second.CurrentSettings();
    const termios& before = second.InitialSettings();
    EXPECT_EQ(now.c_lflag, before.c_lflag);
    EXPECT_EQ(now.c_iflag, before.c_iflag);

    ASSERT_TRUE(first.WaitForTicks(3));
    EXPECT_TRUE(first.Running());
    EXPECT_EQ(bench::FileIdentity(first.Dir() + "/" + kButtonFile), identity);
    EXPECT_EQ(first.ReadFile(kButtonFile), files[0]);
    EXPECT_EQ(first.ReadFile(kIngredientFile), files[1]);
    EXPECT_EQ(first.ReadFile(kBackUpFile), files[2]);
    ExpectQuitsWithZero(first);

    // Once the first has gone, a program starts there as usual.
    second.Start();
    EXPECT_TRUE(second.WaitForTicks(2));
    ExpectQuitsWithZero(second);
}

// Everything on the screen as one text, the rows joined: a line longer than a row, wrapped
// by the terminal, reads whole.
std::string ScreenText(const TerminalBench& b) {
    std::string text;
    for (int row = 1; row <= bench::kRows; ++row) text += b.Row(row);
    return text;
}

// A directory its user may write and enter but not list cannot be opened to hold the lock:
// the program refuses to run there rather than run unlocked, before it touches the terminal.
TEST_F(SecondProgram, InADirectoryThatCannotBeOpenedForTheLockRefusesToRun) {
    ScratchDir dir("coffee-unlisted", 0333);
    bench::Options options;
    options.workDir = dir.path;
    options.unprivileged = true;  // root would open the directory regardless
    auto& b = Launch(options);
    auto status = b.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
    EXPECT_EQ(ScreenText(b), "coffee-sim: cannot lock the working directory: Permission denied");
    fs::permissions(dir.path, fs::perms::owner_all);
    EXPECT_EQ(bench::Names(dir.path), std::vector<std::string>{}) << "no file made";
}

// A state file that is there but cannot be read is not missing: the program names it and
// stops before it touches the terminal or a file, so its defaults never replace the saved state.
struct Unreadable {
    const char* name;
    const char* file;  // given mode 0200; nullptr: no descriptor is left to open one with
};

void PrintTo(const Unreadable& c, std::ostream* out) { *out << c.name; }

class UnreadableFile : public BenchTest, public ::testing::WithParamInterface<Unreadable> {};

TEST_P(UnreadableFile, StopsTheProgramWithItsNameAndLeavesEveryFile) {
    const Unreadable& c = GetParam();
    ScratchDir dir;
    dir.Write(kButtonFile, "0 1 300 -1 -1 -1 -1 -1 -1");
    dir.Write(kIngredientFile, "800 50 0");
    dir.Write(kBackUpFile, kNoRun);
    for (const char* name : {kButtonFile, kIngredientFile, kBackUpFile}) {
        GiveToOrdinaryUser(dir.path / name);
    }
    if (c.file != nullptr) {
        ASSERT_EQ(chmod((dir.path / c.file).c_str(), 0200), 0);
    }
    const auto identities = [&] {
        std::vector<std::vector<long long>> all;
        for (const char* name : {kButtonFile, kIngredientFile, kBackUpFile}) {
            all.push_back(bench::FileIdentity(dir.path / name));
        }
        return all;
    };
    const auto before = identities();
    bench::Options options;
    options.workDir = dir.path;
    options.unprivileged = true;  // the bits bind root not at all
    if (c.file == nullptr) {
        options.openFileLimit = 4;  // the lock takes the last one
        // The real clock: the program stops before its first tick, and libfaketime keeps a
        // descriptor of its own open, which would take the lock's.
        options.fakeClock = false;
    }
    auto& b = Launch(options);
    auto status = b.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
    const std::string line = std::string("coffee-sim: cannot read ") +
                             (c.file != nullptr ? c.file : kButtonFile) + ": " +
                             (c.file != nullptr ? "Permission denied" : "Too many open files");
    EXPECT_EQ(ScreenText(b), line);
    EXPECT_EQ(b.CurrentSettings().c_lflag, b.InitialSettings().c_lflag);
    EXPECT_EQ(identities(), before);
    EXPECT_EQ(bench::Names(dir.path).size(), 3u);
}

const Unreadable kUnreadable[] = {
    {"button", kButtonFile},
    {"ingredients", kIngredientFile},
    {"progress", kBackUpFile},
    {"no_descriptor_left", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Files, UnreadableFile, ::testing::ValuesIn(kUnreadable),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
