// The state files in every directory an operator may run the machine from, and whatever stands
// under their names: each case runs a cleaning, then waits a minute, and says what the files
// hold after each and that the waiting minute wrote nothing at all.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_test.h"
#include "console/rows.h"
#include "scratch_dir.h"
#include "state/state_files.h"
#include "state_file_bytes.h"

namespace {

namespace fs = std::filesystem;
using bench::BenchTest;
using bench::kDefaultButton;
using bench::kNoRun;
using bench::ScratchDir;
using bench::TerminalBench;

constexpr const char* kStart = "1000 0 0";               // water for a cleaning
constexpr const char* kCleaned = "500 0 0";              // the water after it
constexpr const char* kCleanedRun = "0 0 0 0 0 1000 0";  // its start level stays recorded
constexpr const char* kDirectory = "<directory>";        // the name stays a directory

bool Waiting(const TerminalBench& b) { return b.Row(kStateRow) == "            현재 상태 대기중"; }

// Where a case puts things: the working directory and one outside it for links to lead to.
struct Places {
    const ScratchDir& dir;
    const ScratchDir& outside;
};

struct DirectoryCase {
    std::string name;
    std::function<void(const Places&)> setUp;  // after the three files are written as regular
    bool unprivileged = false;                 // as root, the machine runs as an ordinary user
    bool ownDirectory = true;  // false: the directory stays root's, shared with that user
    bool cleans = true;        // false: the cleaning cannot start (no water, or no key kept)
    // What each name leads to after the cleaning and after the minute: the file's bytes read
    // through any link, or kDirectory.
    std::string button, ingredients, backup;
    std::function<void(const Places&)> check;  // what became of the things under the names
};

void PrintTo(const DirectoryCase& c, std::ostream* out) { *out << c.name; }

// Everything the waiting minute could change: each name's and each file's identity (inode,
// size, times), and the directory's own times, which a file made and removed moves.
std::vector<std::vector<long long>> Snapshot(const Places& p) {
    std::vector<std::vector<long long>> all;
    for (const ScratchDir* d : {&p.dir, &p.outside}) {
        all.push_back(bench::FileIdentity(d->path));
        for (const auto& entry : fs::directory_iterator(d->path)) {
            all.push_back(bench::FileIdentity(entry.path()));
        }
    }
    return all;
}

std::string Holds(const fs::path& path) {
    if (fs::is_directory(fs::symlink_status(path))) return kDirectory;
    return bench::ReadBytes(path);
}

class StateDirectories : public BenchTest, public ::testing::WithParamInterface<DirectoryCase> {};

TEST_P(StateDirectories, KeepTheFilesThroughACleaningAndWriteNothingInAWaitingMinute) {
    const DirectoryCase& c = GetParam();
    if (!c.ownDirectory && !bench::NeedsUserChange()) {
        GTEST_SKIP() << "needs root, to share a directory with another user";
    }
    ScratchDir dir("coffee-dirs", 0755);
    ScratchDir outside("coffee-outside", 0777);
    const Places places{dir, outside};
    dir.Write(kButtonFile, kDefaultButton);
    dir.Write(kIngredientFile, kStart);
    dir.Write(kBackUpFile, kNoRun);
    if (c.unprivileged && c.ownDirectory && bench::NeedsUserChange()) {
        for (const char* name : {kButtonFile, kIngredientFile, kBackUpFile}) {
            ASSERT_EQ(
                chown((dir.path / name).c_str(), bench::kUnprivilegedId, bench::kUnprivilegedId),
                0);
        }
    }
    c.setUp(places);

    bench::Options options;
    options.workDir = dir.path;
    options.unprivileged = c.unprivileged;
    options.giveDirectory = c.ownDirectory;
    auto& b = Launch(options);
    ASSERT_TRUE(b.WaitForTicks(2));
    b.Send("C");
    if (c.cleans) {
        ASSERT_TRUE(b.WaitFor([&] { return !Waiting(b); }));
        ASSERT_TRUE(b.WaitFor([&] { return Waiting(b); }, 20));
    } else {
        ASSERT_TRUE(b.WaitForTicks(4));
        EXPECT_TRUE(Waiting(b));
    }
    ASSERT_TRUE(b.WaitForTicks(2));
    const auto expect = [&](const char* when) {
        EXPECT_EQ(Holds(dir.path / kButtonFile), c.button) << when;
        EXPECT_EQ(Holds(dir.path / kIngredientFile), c.ingredients) << when;
        EXPECT_EQ(Holds(dir.path / kBackUpFile), c.backup) << when;
        if (c.check) c.check(places);
    };
    expect("after the cleaning");

    const auto before = Snapshot(places);
    ASSERT_TRUE(b.WaitForTicks(60, 20));
    EXPECT_EQ(Snapshot(places), before) << "the waiting minute wrote";
    expect("after a waiting minute");
    EXPECT_TRUE(b.Running());
}

// A file of the directory under its own name, given another kind of thing.
using Change = std::function<void(const Places&, const char* name)>;

void ADirectory(const Places& p, const char* name) {
    fs::remove(p.dir.path / name);
    fs::create_directory(p.dir.path / name);
}

void ReadOnly(const Places& p, const char* name) {
    ASSERT_EQ(chmod((p.dir.path / name).c_str(), 0444), 0);
}

// The file moved outside and a link left in its place.
void ALink(const Places& p, const char* name) {
    fs::rename(p.dir.path / name, p.outside.path / name);
    fs::create_symlink(p.outside.path / name, p.dir.path / name);
}

void ADanglingLink(const Places& p, const char* name) {
    fs::remove(p.dir.path / name);
    fs::create_symlink(p.outside.path / name, p.dir.path / name);
}

void AFifo(const Places& p, const char* name) {
    fs::remove(p.dir.path / name);
    ASSERT_EQ(mkfifo((p.dir.path / name).c_str(), 0666), 0);
}

void StaysALink(const Places& p, const char* name) {
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(p.dir.path / name))) << name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(p.outside.path / name))) << name;
}

void IsAFile(const Places& p, const char* name) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(p.dir.path / name))) << name;
}

void KeepsItsBits(const Places& p, const char* name) {
    struct stat st {};
    ASSERT_EQ(lstat((p.dir.path / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u) << name;
}

// One row for a thing under one name: what the three names lead to afterwards.
DirectoryCase UnderName(const std::string& kind, const char* name, Change change,
                        std::vector<std::string> holds, bool cleans, Change check = nullptr,
                        bool unprivileged = false) {
    DirectoryCase c;
    c.name = kind + "_" +
             (name == kButtonFile       ? "button"
              : name == kIngredientFile ? "ingredients"
                                        : "progress");
    c.setUp = [change, name](const Places& p) { change(p, name); };
    c.unprivileged = unprivileged;
    c.cleans = cleans;
    c.button = holds[0];
    c.ingredients = holds[1];
    c.backup = holds[2];
    if (check) c.check = [check, name](const Places& p) { check(p, name); };
    return c;
}

std::vector<DirectoryCase> Cases() {
    std::vector<DirectoryCase> cases;
    // A directory the user may not write, holding files the user may: written in place.
    DirectoryCase readOnly;
    readOnly.name = "read_only_directory_writable_files";
    readOnly.setUp = [](const Places& p) {
        for (const char* name : {kButtonFile, kIngredientFile, kBackUpFile}) {
            ASSERT_EQ(chmod((p.dir.path / name).c_str(), 0666), 0);
        }
        ASSERT_EQ(chmod(p.dir.path.c_str(), 0555), 0);
    };
    readOnly.unprivileged = true;
    readOnly.button = kDefaultButton;
    readOnly.ingredients = kCleaned;
    readOnly.backup = kCleanedRun;
    cases.push_back(readOnly);
    // A shared sticky directory, as /tmp is, whose files are another user's: no rename over
    // them is allowed, a write in place is.
    DirectoryCase sticky = readOnly;
    sticky.name = "sticky_directory_another_users_files";
    sticky.setUp = [](const Places& p) {
        for (const char* name : {kButtonFile, kIngredientFile, kBackUpFile}) {
            ASSERT_EQ(chown((p.dir.path / name).c_str(), 1, 1), 0);
            ASSERT_EQ(chmod((p.dir.path / name).c_str(), 0666), 0);
        }
        ASSERT_EQ(chmod(p.dir.path.c_str(), 01777), 0);
    };
    sticky.ownDirectory = false;
    cases.push_back(sticky);

    const std::string def = kDefaultButton;
    for (const char* name : {kButtonFile, kIngredientFile, kBackUpFile}) {
        const bool button = name == kButtonFile;
        const bool ingredients = name == kIngredientFile;
        // After a cleaning that ran, with the name's own file put in `self`.
        const auto cleaned = [&](const std::string& self) {
            return std::vector<std::string>{button ? self : def, ingredients ? self : kCleaned,
                                            button || ingredients ? kCleanedRun : self};
        };
        // A directory under the button file's name keeps no key from one tick to the next, and
        // one under the ingredient file's name leaves no water: no cleaning starts.
        std::vector<std::string> underDirectory =
            button        ? std::vector<std::string>{kDirectory, kStart, kNoRun}
            : ingredients ? std::vector<std::string>{def, kDirectory, kNoRun}
                          : cleaned(kDirectory);
        cases.push_back(
            UnderName("directory", name, ADirectory, underDirectory, !button && !ingredients));
        const std::string start = button ? def : ingredients ? kStart : kNoRun;
        cases.push_back(
            UnderName("read_only_file", name, ReadOnly, cleaned(start), true, KeepsItsBits, true));
        cases.push_back(UnderName("link", name, ALink,
                                  cleaned(button        ? def
                                          : ingredients ? kCleaned
                                                        : kCleanedRun),
                                  true, StaysALink));
        // A dangling link reads as a missing file, and its target is made at the first write.
        std::vector<std::string> noWater{def, "0 0 0", kNoRun};
        cases.push_back(UnderName("dangling_link", name, ADanglingLink,
                                  ingredients ? noWater : cleaned(button ? def : kCleanedRun),
                                  !ingredients, StaysALink));
        cases.push_back(UnderName("fifo", name, AFifo,
                                  ingredients ? noWater : cleaned(button ? def : kCleanedRun),
                                  !ingredients, IsAFile));
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Kinds, StateDirectories, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
