// Crash-safe writes on a real disk: exact bytes, the umask's permissions for a new file and the
// old file's for a replaced one, no write where the bytes already stand and any change from
// outside found, links followed to their target and kept, FIFOs and devices replaced rather
// than written through, leftovers of a crash removed, directories that refuse a rename written
// in place, names that cannot take a write failing alone, and a refusing disk stopping a group.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <thread>

#include "file_size_limit.h"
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
    // A tick's writes: what was read for them is forgotten once they are done.
    WriteOutcome Save(std::span<const FileImage> images) {
        const WriteOutcome outcome = WriteFiles(images, kept_);
        kept_.EndTick();
        return outcome;
    }
    WriteOutcome Save(const FileImage& image) { return Save({&image, 1}); }

    // One keeper through a whole test, as one process keeps the files through its life.
    KeptFiles kept_;
};

TEST_F(FileReplace, NewFileHoldsExactlyTheBytesWithTheUmasksPermissions) {
    const std::pair<mode_t, mode_t> cases[] = {{022, 0644}, {027, 0640}, {0, 0666}, {077, 0600}};
    for (auto [mask, expected] : cases) {
        fs::remove("A.txt");  // a new file each time: a replaced one keeps the old file's bits
        const mode_t old = umask(mask);
        EXPECT_EQ(Save({"A.txt", "0 0 200 -1 -1 -1 -1 -1 -1"}), WriteOutcome::Written);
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
    EXPECT_EQ(Save({"A.txt", "1 2 3"}), WriteOutcome::Written);
    EXPECT_EQ(Read("A.txt"), "1 2 3");
    struct stat after {};
    ASSERT_EQ(stat("A.txt", &after), 0);
    // A new file took the name: a reader holding the old one still sees the old one whole.
    EXPECT_NE(before.st_ino, after.st_ino);
}

// A change made from outside in any way, read at the next tick, is put right; nothing that
// keeps the bytes is ever written, however the file's times stand.
struct OutsideChange {
    const char* name;
    std::function<void()> apply;
};

void PrintTo(const OutsideChange& change, std::ostream* out) { *out << change.name; }

// Changes the first byte through a shared memory mapping: the kernel need not stamp the file
// with new times for it, so only the bytes tell.
void ChangeThroughAMapping() {
    const int fd = open("A.txt", O_RDWR);
    ASSERT_GE(fd, 0);
    void* map = mmap(nullptr, 5, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ASSERT_NE(map, MAP_FAILED);
    static_cast<char*>(map)[0] = '0';
    ASSERT_EQ(msync(map, 5, MS_SYNC), 0);
    munmap(map, 5);
    close(fd);
}

const OutsideChange kOutsideChanges[] = {
    {"RewrittenWithTheSameSize", [] { ASSERT_TRUE(bench::WriteBytes("A.txt", "9 9 9")); }},
    {"SameTimesKept",
     [] {
         struct stat st {};
         ASSERT_EQ(stat("A.txt", &st), 0);
         ASSERT_TRUE(bench::WriteBytes("A.txt", "1 2 4"));
         const timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(utimensat(AT_FDCWD, "A.txt", times, 0), 0);
     }},
    {"ThroughASharedMapping", ChangeThroughAMapping},
    {"LongerWithTheSameStart", [] { ASSERT_TRUE(bench::WriteBytes("A.txt", "1 2 3 ")); }},
    {"Shorter", [] { ASSERT_TRUE(bench::WriteBytes("A.txt", "1 2")); }},
    {"ReplacedByAnotherFile",
     [] {
         ASSERT_TRUE(bench::WriteBytes("B.txt", "7 7 7"));
         fs::rename("B.txt", "A.txt");
     }},
    {"Removed", [] { fs::remove("A.txt"); }},
};

class OutsideChanges : public FileReplace, public ::testing::WithParamInterface<OutsideChange> {};

TEST_P(OutsideChanges, AreFoundAtTheNextTickAndPutRight) {
    const FileImage image{"A.txt", "1 2 3"};
    ASSERT_EQ(Save(image), WriteOutcome::Written);
    const auto written = bench::FileIdentity("A.txt");
    for (int tick = 0; tick < 3; ++tick) ASSERT_EQ(Save(image), WriteOutcome::Written);
    EXPECT_EQ(bench::FileIdentity("A.txt"), written) << "a file that holds the bytes is left";

    GetParam().apply();
    EXPECT_EQ(Save(image), WriteOutcome::Written);
    EXPECT_EQ(Read("A.txt"), "1 2 3");
    EXPECT_EQ(Names(), std::vector<std::string>{"A.txt"});
}

INSTANTIATE_TEST_SUITE_P(Changes, OutsideChanges, ::testing::ValuesIn(kOutsideChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// The look of a tick serves its writes: a file found holding the bytes is not read again.
TEST_F(FileReplace, ALookServesTheWritesOfItsTick) {
    Write("A.txt", "1 2 3");
    EXPECT_TRUE(LookAt("A.txt", kept_));
    Write("A.txt", "9 9 9");  // after the look, within the tick
    EXPECT_EQ(Save({"A.txt", "1 2 3"}), WriteOutcome::Written);
    EXPECT_EQ(Read("A.txt"), "9 9 9") << "found at the next tick, not this one";
    EXPECT_EQ(Save({"A.txt", "1 2 3"}), WriteOutcome::Written);
    EXPECT_EQ(Read("A.txt"), "1 2 3");
}

TEST_F(FileReplace, AReplacedFileKeepsTheOldPermissionBits) {
    const mode_t old = umask(022);
    for (mode_t mode : {0600, 0640, 0604, 0664, 0400}) {
        Write("A.txt", "1 1 1");
        ASSERT_EQ(chmod("A.txt", mode), 0);
        for (int n = 0; n < 5; ++n) {
            const WriteOutcome outcome = Save({"A.txt", std::to_string(n)});
            EXPECT_TRUE(outcome == WriteOutcome::Written || mode == 0400) << std::oct << mode;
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
        EXPECT_EQ(Save({"A.txt", "2 2 2"}), WriteOutcome::Written);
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
    const WriteOutcome outcome = Save({"A.txt", "2 2 2"});
    ASSERT_EQ(seteuid(0), 0);
    ASSERT_EQ(setegid(0), 0);
    ASSERT_EQ(setgroups(0, nullptr), 0);
    EXPECT_EQ(outcome, WriteOutcome::Written);
    struct stat st {};
    ASSERT_EQ(lstat("A.txt", &st), 0);
    EXPECT_EQ(st.st_uid, 65534u) << "the user's own file now";
    EXPECT_EQ(st.st_gid, 100u) << "in the old file's group";
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(Read("A.txt"), "2 2 2");
}

// A name that cannot take a write fails alone: the files after it are written all the same.
TEST_F(FileReplace, AFileWhosePermissionBitsRefuseTheUserKeepsItsBytesAndStopsNothingElse) {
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
    ASSERT_EQ(chmod("A.txt", 0444), 0);
    if (root) {
        ASSERT_EQ(seteuid(65534), 0);
    }
    const FileImage images[] = {{"A.txt", "8 8 8"}, {"B.txt", "9 9 9"}};
    const WriteOutcome outcome = Save(images);
    const WriteOutcome unchanged = Save({"A.txt", "1 1 1"});
    if (root) {
        ASSERT_EQ(seteuid(0), 0);
    }
    EXPECT_EQ(outcome, WriteOutcome::Refused);
    EXPECT_EQ(unchanged, WriteOutcome::Written);  // nothing to write, so nothing refused
    EXPECT_EQ(Read("A.txt"), "1 1 1");
    EXPECT_EQ(Read("B.txt"), "9 9 9");
    EXPECT_EQ(Names(), (std::vector<std::string>{"A.txt", "B.txt"}));
}

// A socket bound under a name, as a program that serves on it would leave it.
void MakeSocket(const char* name) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, name, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

TEST_F(FileReplace, AFifoADirectoryOrADeviceIsNoFileToReadAndAFifoIsReplacedByAFile) {
    ASSERT_EQ(mkfifo("F.txt", 0600), 0);
    ASSERT_EQ(mkdir("D.txt", 0700), 0);
    fs::create_symlink("/dev/null", "N.txt");
    fs::create_symlink("/dev/tty", "T.txt");
    MakeSocket("S.txt");
    // A device node of its own, where root may make one: the null device's numbers.
    const bool device = mknod("V.txt", S_IFCHR | 0600, makedev(1, 3)) == 0;
    for (const char* name : {"F.txt", "D.txt", "N.txt", "T.txt", "S.txt", "missing.txt"}) {
        EXPECT_FALSE(LookAt(name, kept_)) << name;
        EXPECT_LT(OpenStateFileForReading(name), 0) << name;
    }
    Write("A.txt", "");
    EXPECT_TRUE(LookAt("A.txt", kept_));
    kept_.EndTick();

    // The FIFO is replaced; the directory and the links to devices are left as they are, each
    // failing alone, and the file after them is written.
    const FileImage images[] = {
        {"F.txt", "1 2 3"}, {"D.txt", "4"}, {"N.txt", "5"}, {"T.txt", "6"}, {"A.txt", "7"}};
    EXPECT_EQ(Save(images), WriteOutcome::Refused);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("F.txt")));
    EXPECT_EQ(Read("F.txt"), "1 2 3");
    EXPECT_TRUE(fs::is_directory(fs::symlink_status("D.txt")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("N.txt")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("T.txt")));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(Read("A.txt"), "7");

    // A socket and a device node are replaced by regular files too.
    EXPECT_FALSE(LookAt("V.txt", kept_) && device);
    kept_.EndTick();
    const FileImage others[] = {{"S.txt", "8"}, {"V.txt", "9"}};
    EXPECT_EQ(Save(others), WriteOutcome::Written);
    EXPECT_EQ(Read("S.txt"), "8");
    EXPECT_EQ(Read("V.txt"), "9");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("S.txt")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("V.txt")));
    EXPECT_EQ(Names(), (std::vector<std::string>{"A.txt", "D.txt", "F.txt", "N.txt", "S.txt",
                                                 "T.txt", "V.txt"}));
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

// The operator's links stay links: the file a link leads to, through a chain of them or to a
// name not yet there, is replaced beside itself, with its own bits.
TEST_F(FileReplace, ALinkIsFollowedAndTheFileItLeadsToIsReplacedBesideItself) {
    const fs::path target = outside_.path / "button.txt";
    Write(target, "1 1 1");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    fs::create_symlink(target, "A.txt");
    fs::create_symlink(outside_.path / "middle", "C.txt");
    fs::create_symlink("button.txt", outside_.path / "middle");  // relative to its own folder
    const fs::path missing = outside_.path / "not-there.txt";
    fs::create_symlink(missing, "B.txt");

    EXPECT_TRUE(LookAt("A.txt", kept_));
    EXPECT_FALSE(LookAt("B.txt", kept_));
    kept_.EndTick();
    EXPECT_EQ(Save(FileImage{"A.txt", "1 1 1"}), WriteOutcome::Written);
    const auto untouched = bench::FileIdentity(target);
    EXPECT_EQ(Save(FileImage{"A.txt", "1 1 1"}), WriteOutcome::Written);
    EXPECT_EQ(bench::FileIdentity(target), untouched) << "the same bytes are not written";

    const FileImage images[] = {{"A.txt", "2 2 2"}, {"B.txt", "4 5 6"}};
    EXPECT_EQ(Save(images), WriteOutcome::Written);
    EXPECT_EQ(Read(target), "2 2 2");
    EXPECT_EQ(Read(missing), "4 5 6");
    EXPECT_EQ(Save(FileImage{"C.txt", "3 3 3"}), WriteOutcome::Written);
    EXPECT_EQ(Read(target), "3 3 3");
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    for (const char* name : {"A.txt", "B.txt", "C.txt"}) {
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(name))) << name;
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"A.txt", "B.txt", "C.txt"}));
    EXPECT_EQ(bench::Names(outside_.path),
              (std::vector<std::string>{"button.txt", "middle", "not-there.txt"}));
}

// A link planted in a shared sticky directory by another user is not followed, by the kernel's
// own rule for such links: the file it leads to is never written.
TEST_F(FileReplace, ALinkOfAnotherUserInAStickyDirectoryIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's link";
    // The rule is the kernel's, on by default on most systems; a machine that has it off gets
    // it on for this test, and back as it was.
    const fs::path rule = "/proc/sys/fs/protected_symlinks";
    const std::string was = bench::ReadBytes(rule);
    if (was.starts_with("0") && !bench::WriteBytes(rule, "1")) {
        GTEST_SKIP() << "the kernel follows such links here";
    }
    struct Restore {
        const fs::path& rule;
        const std::string& was;
        ~Restore() {
            if (was.starts_with("0")) (void)bench::WriteBytes(rule, was);
        }
    } restore{rule, was};
    ASSERT_EQ(chmod(dir_.path.c_str(), 01777), 0);
    const fs::path target = outside_.path / "precious.txt";
    Write(target, "precious");
    ASSERT_EQ(chmod(outside_.path.c_str(), 0777), 0);
    ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    fs::create_symlink(target, "A.txt");
    ASSERT_EQ(lchown("A.txt", 1, 1), 0);  // another user's link
    const bench::ChildResult child = bench::RunUnprivileged([this] {
        return Save({"A.txt", "1 1 1"}) == WriteOutcome::Refused ? 0 : 1;
    });
    ASSERT_EQ(child.failure, "");
    ASSERT_TRUE(WIFEXITED(child.status)) << "wait status " << child.status;
    EXPECT_EQ(WEXITSTATUS(child.status), 0);
    EXPECT_EQ(Read(target), "precious");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("A.txt")));
}

TEST_F(FileReplace, ALeftoverTemporaryFileIsRemovedAndNeverWrittenThrough) {
    // What a process killed in the middle of a write leaves: a temporary file beside the
    // target, whole or cut. A link in its place must not lead the write elsewhere.
    Write("A.txt", "1 1 1");
    ASSERT_EQ(Save({"A.txt", "2 2 2"}), WriteOutcome::Written);
    const std::vector<std::string> clean = Names();
    ASSERT_EQ(clean, std::vector<std::string>{"A.txt"});

    const fs::path target = outside_.path / "precious.txt";
    Write(target, "precious");
    const std::string leftover = TemporaryFileName("A.txt");
    for (int kind = 0; kind < 4; ++kind) {
        if (kind % 2 == 0) {
            Write(leftover, "3 3");
        } else {
            fs::create_symlink(target, leftover);
        }
        // The next process, which has written nothing yet: with new bytes, or the same.
        KeptFiles nextProcess;
        const FileImage next{"A.txt", kind < 2 ? "4 4 4" : "2 2 2"};
        if (kind < 2) Write("A.txt", "2 2 2");
        EXPECT_EQ(WriteFiles({&next, 1}, nextProcess), WriteOutcome::Written) << kind;
        EXPECT_EQ(Read("A.txt"), next.content) << kind;
        EXPECT_EQ(Names(), clean) << kind;
        EXPECT_EQ(Read(target), "precious") << kind;
    }
}

// A temporary name that can be neither created nor removed keeps its file from being written;
// the file before it in the group is written all the same.
TEST_F(FileReplace, ATemporaryNameThatIsADirectoryRefusesOnlyItsFile) {
    Write("A.txt", "1 1 1");
    Write("B.txt", "2 2 2");
    const std::string blocked = TemporaryFileName("B.txt");
    ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((blocked + "/keep").c_str(), 0700), 0);

    const FileImage images[] = {{"A.txt", "8 8 8"}, {"B.txt", "9 9 9"}};
    EXPECT_EQ(Save(images), WriteOutcome::Refused);
    EXPECT_EQ(Read("A.txt"), "8 8 8");
    EXPECT_EQ(Read("B.txt"), "2 2 2");
    EXPECT_EQ(Names(), (std::vector<std::string>{blocked, "A.txt", "B.txt"}));
}

TEST_F(FileReplace, AFullDiskLeavesTheOldFileAndNoTemporaryFile) {
    Write("A.txt", "1 1 1");
    const FileImage image{"A.txt", "0 0 200 -1 -1 -1 -1 -1 -1"};
    WriteOutcome outcome{};
    {
        SmallFileLimit full(10);
        outcome = Save(image);
    }
    EXPECT_EQ(outcome, WriteOutcome::Stopped);
    EXPECT_EQ(Read("A.txt"), "1 1 1");
    EXPECT_EQ(Names(), std::vector<std::string>{"A.txt"});

    // The next write, with room again, goes through.
    EXPECT_EQ(Save(image), WriteOutcome::Written);
    EXPECT_EQ(Read("A.txt"), "0 0 200 -1 -1 -1 -1 -1 -1");
}

// The disk, not a name, refusing a file of a group: no file of the group moves, not even one
// whose temporary file was ready, so no later file moves on without an earlier one.
TEST_F(FileReplace, ADiskThatRefusesOneFileStopsTheWholeGroup) {
    Write("A.txt", "1 1 1");
    Write("B.txt", "2 2 2");
    const FileImage images[] = {{"A.txt", "3 3 3"}, {"B.txt", "0 0 200 -1 -1 -1 -1 -1 -1"}};
    WriteOutcome outcome{};
    {
        SmallFileLimit full(10);
        outcome = Save(images);
    }
    EXPECT_EQ(outcome, WriteOutcome::Stopped);
    EXPECT_EQ(Read("A.txt"), "1 1 1");
    EXPECT_EQ(Read("B.txt"), "2 2 2");
    EXPECT_EQ(Names(), (std::vector<std::string>{"A.txt", "B.txt"}));
}

TEST_F(FileReplace, ADirectoryUnderTheNameIsLeftAndTheRestOfTheGroupWritten) {
    ASSERT_EQ(mkdir("A.txt", 0700), 0);
    ASSERT_EQ(mkdir("A.txt/keep", 0700), 0);
    Write("B.txt", "2 2 2");
    const FileImage images[] = {{"A.txt", "8 8 8"}, {"B.txt", "9 9 9"}};
    EXPECT_EQ(Save(images), WriteOutcome::Refused);
    EXPECT_TRUE(fs::is_directory("A.txt"));
    EXPECT_EQ(Read("B.txt"), "9 9 9");
    EXPECT_EQ(Names(), (std::vector<std::string>{"A.txt", "B.txt"}));
}

// A directory that refuses new names or renames: the files its user may write are written in
// place, the way is kept, and a file the user may not write keeps its bytes.
struct RefusingDirectory {
    const char* name;
    mode_t mode;      // of the directory, which root owns
    mode_t fileMode;  // of A.txt, which root owns too
    bool written;     // A.txt takes the new bytes
    bool leftover;    // another user's leftover temporary file of A.txt lies beside it
};

void PrintTo(const RefusingDirectory& c, std::ostream* out) { *out << c.name; }

class RefusingDirectories : public FileReplace,
                            public ::testing::WithParamInterface<RefusingDirectory> {};

TEST_P(RefusingDirectories, WriteInPlaceWhatTheUserMayWrite) {
    const RefusingDirectory& c = GetParam();
    if (!bench::NeedsUserChange()) GTEST_SKIP() << "needs root to own what another user runs in";
    Write("A.txt", "1 1 1");
    ASSERT_EQ(chmod("A.txt", c.fileMode), 0);
    const auto before = bench::FileIdentity("A.txt");
    if (c.leftover) {
        Write(TemporaryFileName("A.txt"), "4 4");
        ASSERT_EQ(chown(TemporaryFileName("A.txt").c_str(), 1, 1), 0);
    }
    ASSERT_EQ(chmod(dir_.path.c_str(), c.mode), 0);
    const bench::ChildResult child = bench::RunUnprivileged([this, &c] {
        for (const char* bytes : {"2 2 2", "3 3", "3 3"}) {
            const WriteOutcome outcome = Save({"A.txt", bytes});
            if (outcome == WriteOutcome::Stopped) return 2;
            if (outcome == WriteOutcome::Refused) return 1;
            if (kept_.Of("A.txt").way != WriteWay::InPlace) return 3;
            if (bench::Names(".").size() != (c.leftover ? 2u : 1u)) return 4;
        }
        return 0;
    });
    ASSERT_EQ(chmod(dir_.path.c_str(), 0700), 0);
    ASSERT_EQ(child.failure, "");
    ASSERT_TRUE(WIFEXITED(child.status)) << "wait status " << child.status;
    EXPECT_EQ(WEXITSTATUS(child.status), c.written ? 0 : 1);
    EXPECT_EQ(Read("A.txt"), c.written ? "3 3" : "1 1 1");
    EXPECT_EQ(bench::FileIdentity("A.txt").at(1), before.at(1)) << "the same file, in place";
    EXPECT_EQ(Names().size(), c.leftover ? 2u : 1u);
}

const RefusingDirectory kRefusingDirectories[] = {
    {"ReadOnlyWritableFile", 0755, 0666, true, false},
    {"StickyAnotherUsersFile", 01777, 0666, true, false},
    {"StickyAnotherUsersLeftover", 01777, 0666, true, true},
    {"ReadOnlyReadOnlyFile", 0755, 0644, false, false},
    {"StickyReadOnlyFile", 01777, 0644, false, false},
};

INSTANTIATE_TEST_SUITE_P(Directories, RefusingDirectories,
                         ::testing::ValuesIn(kRefusingDirectories),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
