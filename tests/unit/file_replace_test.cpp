// Crash-safe replacement on a real disk: exact bytes, the umask's permissions for a new file and
// the old file's for a replaced one, no write where the bytes already stand, links, FIFOs and
// devices replaced rather than followed, leftovers of a crash removed, and failures that leave
// the old files.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "scratch_dir.h"
#include "state/file_replace.h"
#include "unprivileged.h"

namespace {

namespace fs = std::filesystem;

// Each test works in a fresh directory of its own, made the working directory.
class FileReplace : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        fs::current_path(dir_.path);
    }
    void TearDown() override { fs::current_path(previous_); }

    static std::string Read(const fs::path& path) { return bench::ReadBytes(path); }
    static void Write(const fs::path& path, const std::string& text) {
        ASSERT_TRUE(bench::WriteBytes(path, text)) << path;
    }
    // Every name in the working directory, so a leftover temporary file shows.
    std::vector<std::string> Names() const { return bench::Names(dir_.path); }

    bench::ScratchDir dir_{"coffee-unit"};
    bench::ScratchDir outside_{"coffee-outside"};
    fs::path previous_;
    // One ledger through a whole test, as one process keeps it through its life.
    FileLedger ledger_;
};

TEST_F(FileReplace, NewFileHoldsExactlyTheBytesWithTheUmasksPermissions) {
    const std::pair<mode_t, mode_t> cases[] = {{022, 0644}, {027, 0640}, {0, 0666}, {077, 0600}};
    for (auto [mask, expected] : cases) {
        fs::remove("A.txt");  // a new file each time: a replaced one keeps the old file's bits
        const mode_t old = umask(mask);
        const FileImage image{"A.txt", "0 0 200 -1 -1 -1 -1 -1 -1"};
        EXPECT_TRUE(ReplaceFiles({&image, 1}, ledger_));
        umask(old);
        struct stat st {};
        ASSERT_EQ(lstat("A.txt", &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, expected) << std::oct << mask;
        EXPECT_EQ(Read("A.txt"), "0 0 200 -1 -1 -1 -1 -1 -1");
        EXPECT_EQ(Names(), std::vector<std::string>{"A.txt"});
    }
}

TEST_F(FileReplace, ReplacesAnExistingFileWithANewOneWhole) {
    Write("A.txt", "a much longer old content than the new one");
    struct stat before {};
    ASSERT_EQ(stat("A.txt", &before), 0);
    const FileImage image{"A.txt", "1 2 3"};
    EXPECT_TRUE(ReplaceFiles({&image, 1}, ledger_));
    EXPECT_EQ(Read("A.txt"), "1 2 3");
    struct stat after {};
    ASSERT_EQ(stat("A.txt", &after), 0);
    // A new file took the name: a reader holding the old one still sees the old one whole.
    EXPECT_NE(before.st_ino, after.st_ino);
}

TEST_F(FileReplace, AFileThatHoldsTheBytesAlreadyIsNotTouched) {
    Write("A.txt", "1 2 3");
    Write("B.txt", "4 5 6");
    const auto a = bench::FileIdentity("A.txt");
    const auto b = bench::FileIdentity("B.txt");
    const FileImage images[] = {{"A.txt", "1 2 3"}, {"B.txt", "4 5 7"}};
    EXPECT_TRUE(ReplaceFiles(images, ledger_));
    EXPECT_EQ(bench::FileIdentity("A.txt"), a);
    EXPECT_NE(bench::FileIdentity("B.txt"), b);
    EXPECT_EQ(Read("B.txt"), "4 5 7");

    // Bytes changed from outside, even to the same length or to a longer file that starts with
    // the same bytes, are found out and rewritten.
    for (const char* outside : {"1 2 4", "1 2 3 ", "1 2", "1 2 3\n"}) {
        Write("A.txt", outside);
        const FileImage again{"A.txt", "1 2 3"};
        EXPECT_TRUE(ReplaceFiles({&again, 1}, ledger_)) << outside;
        EXPECT_EQ(Read("A.txt"), "1 2 3") << outside;
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"A.txt", "B.txt"}));
}

TEST_F(FileReplace, AReplacedFileKeepsTheOldPermissionBits) {
    const mode_t old = umask(022);
    for (mode_t mode : {0600, 0640, 0604, 0664, 0400}) {
        Write("A.txt", "1 1 1");
        ASSERT_EQ(chmod("A.txt", mode), 0);
        for (int n = 0; n < 5; ++n) {
            const FileImage image{"A.txt", std::to_string(n)};
            EXPECT_TRUE(ReplaceFiles({&image, 1}, ledger_) || mode == 0400) << std::oct << mode;
        }
        struct stat st {};
        ASSERT_EQ(lstat("A.txt", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
        fs::remove("A.txt");
    }
    umask(old);
}

// Another owner, another group, or both: each comes back as it was, with the permission bits.
TEST_F(FileReplace, AReplacedFileKeepsItsOwnerAndGroupWhereTheProcessMaySetThem) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    const std::pair<uid_t, gid_t> owners[] = {{65534, 65534}, {0, 100}, {65534, 0}};
    for (const auto& [uid, gid] : owners) {
        SCOPED_TRACE(testing::Message() << uid << ":" << gid);
        Write("A.txt", "1 1 1");
        ASSERT_EQ(chown("A.txt", uid, gid), 0);
        ASSERT_EQ(chmod("A.txt", 0640), 0);
        const FileImage image{"A.txt", "2 2 2"};
        EXPECT_TRUE(ReplaceFiles({&image, 1}, ledger_));
        struct stat st {};
        ASSERT_EQ(lstat("A.txt", &st), 0);
        EXPECT_EQ(st.st_uid, uid);
        EXPECT_EQ(st.st_gid, gid);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(Read("A.txt"), "2 2 2");
        fs::remove("A.txt");
    }
}

// A user who may not give the file back to its owner still gives it back its group, where the
// user is a member of it: the file of a shared group stays the group's.
TEST_F(FileReplace, AMemberOfTheFilesGroupGivesTheReplacementThatGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a user a member of a group here";
    ASSERT_EQ(chown(dir_.path.c_str(), 65534, 65534), 0);
    Write("A.txt", "1 1 1");
    ASSERT_EQ(chown("A.txt", 0, 100), 0);
    ASSERT_EQ(chmod("A.txt", 0666), 0);
    const gid_t member[] = {100};
    ASSERT_EQ(setgroups(1, member), 0);
    ASSERT_EQ(setegid(65534), 0);
    ASSERT_EQ(seteuid(65534), 0);
    const FileImage image{"A.txt", "2 2 2"};
    const bool ok = ReplaceFiles({&image, 1}, ledger_);
    ASSERT_EQ(seteuid(0), 0);
    ASSERT_EQ(setegid(0), 0);
    ASSERT_EQ(setgroups(0, nullptr), 0);
    EXPECT_TRUE(ok);
    struct stat st {};
    ASSERT_EQ(lstat("A.txt", &st), 0);
    EXPECT_EQ(st.st_uid, 65534u) << "the user's own file now";
    EXPECT_EQ(st.st_gid, 100u) << "in the old file's group";
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(Read("A.txt"), "2 2 2");
}

TEST_F(FileReplace, AFileWhosePermissionBitsRefuseTheUserKeepsItsBytes) {
    // Root passes every permission test; an ordinary user is what the bits bind.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(dir_.path.c_str(), 65534, 65534), 0);
    }
    Write("A.txt", "1 1 1");
    Write("B.txt", "2 2 2");
    if (root) {
        ASSERT_EQ(chown("A.txt", 65534, 65534), 0);
        ASSERT_EQ(chown("B.txt", 65534, 65534), 0);
    }
    ASSERT_EQ(chmod("B.txt", 0444), 0);
    if (root) {
        ASSERT_EQ(seteuid(65534), 0);
    }
    const FileImage images[] = {{"A.txt", "8 8 8"}, {"B.txt", "9 9 9"}};
    const bool ok = ReplaceFiles(images, ledger_);
    const FileImage same{"B.txt", "2 2 2"};
    const bool unchangedOk = ReplaceFiles({&same, 1}, ledger_);
    if (root) {
        ASSERT_EQ(seteuid(0), 0);
    }
    EXPECT_FALSE(ok);
    EXPECT_TRUE(unchangedOk);  // nothing to write, so nothing refused
    EXPECT_EQ(Read("A.txt"), "1 1 1");
    EXPECT_EQ(Read("B.txt"), "2 2 2");
    EXPECT_EQ(Names(), (std::vector<std::string>{"A.txt", "B.txt"}));
}

TEST_F(FileReplace, AFifoADirectoryOrADeviceIsNoFileToReadAndAFifoIsReplacedByAFile) {
    ASSERT_EQ(mkfifo("F.txt", 0600), 0);
    ASSERT_EQ(mkdir("D.txt", 0700), 0);
    fs::create_symlink("/dev/null", "N.txt");
    fs::create_symlink("/dev/tty", "T.txt");
    for (const char* name : {"F.txt", "D.txt", "N.txt", "T.txt", "missing.txt"}) {
        EXPECT_FALSE(FileOpensForReading(name, ledger_)) << name;
        EXPECT_LT(OpenStateFileForReading(name), 0) << name;
    }
    Write("A.txt", "");
    EXPECT_TRUE(FileOpensForReading("A.txt", ledger_));

    const FileImage images[] = {{"F.txt", "1 2 3"}, {"N.txt", ""}};
    EXPECT_TRUE(ReplaceFiles(images, ledger_));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("F.txt")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("N.txt")));
    EXPECT_EQ(Read("F.txt"), "1 2 3");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(FileReplace, ReadAtMostStopsAtTheLimit) {
    Write("A.txt", std::string(100000, 'x'));
    const int fd = open("A.txt", O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ReadAtMost(fd, 65536).size(), 65536u);
    EXPECT_EQ(ReadAtMost(fd, 65536).size(), 100000u - 65536u);
    EXPECT_EQ(ReadAtMost(fd, 10), "");
    close(fd);
}

TEST_F(FileReplace, ALinkIsReplacedAndWhatItPointsAtIsNotTouched) {
    const fs::path target = outside_.path / "precious.txt";
    Write(target, "precious");
    fs::create_symlink(target, "A.txt");
    const fs::path missing = outside_.path / "not-there.txt";
    fs::create_symlink(missing, "B.txt");

    // A link to a file that holds the very bytes is replaced all the same.
    const FileImage images[] = {{"A.txt", "precious"}, {"B.txt", "4 5 6"}};
    EXPECT_TRUE(ReplaceFiles(images, ledger_));

    EXPECT_EQ(Read(target), "precious");
    EXPECT_FALSE(fs::exists(fs::symlink_status(missing)));
    for (const char* name : {"A.txt", "B.txt"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name))) << name;
    }
    EXPECT_EQ(Read("A.txt"), "precious");
    EXPECT_EQ(Read("B.txt"), "4 5 6");
}

TEST_F(FileReplace, ALeftoverTemporaryFileIsRemovedAndNeverWrittenThrough) {
    // What a process killed in the middle of a write leaves: a temporary file beside the
    // target, whole or cut. A link in its place must not lead the write elsewhere.
    Write("A.txt", "1 1 1");
    const FileImage image{"A.txt", "2 2 2"};
    ASSERT_TRUE(ReplaceFiles({&image, 1}, ledger_));
    const std::vector<std::string> clean = Names();
    ASSERT_EQ(clean, std::vector<std::string>{"A.txt"});

    const fs::path target = outside_.path / "precious.txt";
    Write(target, "precious");
    const std::string leftover = TemporaryFileName("A.txt");
    for (int kind = 0; kind < 2; ++kind) {
        if (kind == 0) {
            Write(leftover, "3 3");
        } else {
            fs::create_symlink(target, leftover);
        }
        // The write of the next process, which has seen nothing yet.
        FileLedger nextProcess;
        const FileImage next{"A.txt", "4 4 4"};
        EXPECT_TRUE(ReplaceFiles({&next, 1}, nextProcess)) << kind;
        EXPECT_EQ(Read("A.txt"), "4 4 4") << kind;
        EXPECT_EQ(Names(), clean) << kind;
        EXPECT_EQ(Read(target), "precious") << kind;
    }
}

TEST_F(FileReplace, AFileThatCannotBePreparedLeavesEveryOldFileAsItWas) {
    Write("A.txt", "1 1 1");
    Write("B.txt", "2 2 2");
    // A directory where the second temporary file must go: it can be neither created nor removed.
    const std::string blocked = TemporaryFileName("B.txt");
    ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((blocked + "/keep").c_str(), 0700), 0);

    const FileImage images[] = {{"A.txt", "8 8 8"}, {"B.txt", "9 9 9"}};
    EXPECT_FALSE(ReplaceFiles(images, ledger_));
    EXPECT_EQ(Read("A.txt"), "1 1 1");
    EXPECT_EQ(Read("B.txt"), "2 2 2");
    EXPECT_EQ(Names(), (std::vector<std::string>{blocked, "A.txt", "B.txt"}));
}

TEST_F(FileReplace, AFullDiskLeavesTheOldFileAndNoTemporaryFile) {
    Write("A.txt", "1 1 1");
    // A file size limit stands in for a full disk: the write stops part-way, as it would there.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const FileImage image{"A.txt", "0 0 200 -1 -1 -1 -1 -1 -1"};
    const bool ok = ReplaceFiles({&image, 1}, ledger_);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_FALSE(ok);
    EXPECT_EQ(Read("A.txt"), "1 1 1");
    EXPECT_EQ(Names(), std::vector<std::string>{"A.txt"});

    // The next write, with room again, goes through.
    EXPECT_TRUE(ReplaceFiles({&image, 1}, ledger_));
    EXPECT_EQ(Read("A.txt"), "0 0 200 -1 -1 -1 -1 -1 -1");
}

TEST_F(FileReplace, ARenameThatFailsStopsTheRestOfTheGroup) {
    // A directory in the first file's place cannot be replaced by a file.
    ASSERT_EQ(mkdir("A.txt", 0700), 0);
    ASSERT_EQ(mkdir("A.txt/keep", 0700), 0);
    Write("B.txt", "2 2 2");
    const FileImage images[] = {{"A.txt", "8 8 8"}, {"B.txt", "9 9 9"}};
    EXPECT_FALSE(ReplaceFiles(images, ledger_));
    EXPECT_TRUE(fs::is_directory("A.txt"));
    EXPECT_EQ(Read("B.txt"), "2 2 2");
    EXPECT_EQ(Names(), (std::vector<std::string>{"A.txt", "B.txt"}));
}

TEST_F(FileReplace, AReadOnlyDirectoryLeavesTheOldFile) {
    Write("A.txt", "1 1 1");
    fs::permissions(dir_.path, fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    // Root writes into read-only directories regardless: under root an ordinary user tries.
    const bench::ChildResult child = bench::RunUnprivileged([this] {
        const FileImage image{"A.txt", "2 2 2"};
        return ReplaceFiles({&image, 1}, ledger_) ? 1 : 0;
    });
    fs::permissions(dir_.path, fs::perms::owner_all);
    ASSERT_EQ(child.failure, "");
    ASSERT_TRUE(WIFEXITED(child.status)) << "wait status " << child.status;
    EXPECT_EQ(WEXITSTATUS(child.status), 0) << "the replacement reported success";
    EXPECT_EQ(Read("A.txt"), "1 1 1");
    EXPECT_EQ(Names(), std::vector<std::string>{"A.txt"});
}

}  // namespace
