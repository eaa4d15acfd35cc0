// Crash-safe writes on a real disk: exact bytes, the umask's permissions for a new file and the
// old file's for a replaced one, no write where the bytes already stand and any change from
// outside found, leftovers of a crash removed, names that cannot take a write failing alone,
// and a refusing disk stopping a group.
#include "file_replace_fixture.h"
#include "full_inode_table.h"

namespace {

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
    const bool root = TwoFilesOfAnOrdinaryUser(0444);
    if (HasFatalFailure()) return;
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

// A directory that refuses new names sends the writes in place, and there the disk can refuse a
// write too: the file is torn, as a write in place may leave it, and the group stops there, so
// no later file moves on without it. With room again, the next tick writes them all.
TEST_F(FileReplace, AFullDiskDuringAWriteInPlaceStopsTheGroup) {
    Write("A.txt", "1 1 1");
    Write("B.txt", "2 2 2");
    for (const char* name : {"A.txt", "B.txt"}) ASSERT_EQ(chmod(name, 0666), 0);
    ASSERT_EQ(chmod(dir_.path.c_str(), 0555), 0);  // no new name for its user, root aside
    const FileImage images[] = {{"A.txt", "0 0 200 -1 -1 -1 -1 -1 -1"}, {"B.txt", "9 9 9"}};
    const bench::ChildResult child = bench::RunUnprivileged([&] {
        WriteOutcome full{};
        {
            SmallFileLimit limit(10);
            full = Save(images);
        }
        if (kept_.Of("A.txt").way != WriteWay::InPlace) return 10;
        if (full != WriteOutcome::Stopped) return 20 + static_cast<int>(full);
        if (Read("B.txt") != "2 2 2") return 30;
        return 40 + static_cast<int>(Save(images));
    });
    ASSERT_EQ(chmod(dir_.path.c_str(), 0700), 0);
    ASSERT_EQ(child.failure, "");
    ASSERT_TRUE(WIFEXITED(child.status)) << "wait status " << child.status;
    EXPECT_EQ(WEXITSTATUS(child.status), 40 + static_cast<int>(WriteOutcome::Written))
        << "10: not written in place, 2x: the outcome under the limit, 30: B.txt written";
    EXPECT_EQ(Read("A.txt"), "0 0 200 -1 -1 -1 -1 -1 -1");
    EXPECT_EQ(Read("B.txt"), "9 9 9");
    EXPECT_EQ(Names(), (std::vector<std::string>{"A.txt", "B.txt"}));
}

// A disk whose inode table is full takes no new file, a temporary one included: the disk, not
// the name, refuses it, and the group stops there as at any refusal of the disk, so no later file
// moves on without it. The first file is a link into the full disk; the second lies beside it on
// a disk with room.
TEST_F(FileReplace, ADiskWithNoInodeLeftStopsTheWholeGroup) {
    ASSERT_TRUE(fs::create_directory("full"));
    fs::create_symlink("full/A.txt", "A.txt");
    Write("B.txt", "2 2 2");
    const FileImage images[] = {{"A.txt", "3 3 3"}, {"B.txt", "9 9 9"}};
    const bench::ChildResult child = bench::RunOnSmallDisk(dir_.path / "full", [&] {
        if (!bench::WriteBytes("full/A.txt", "1 1 1")) return 10;
        if (!bench::FillInodeTable("full")) return 11;
        const WriteOutcome outcome = Save(images);
        if (Read("full/A.txt") != "1 1 1") return 12;
        if (fs::exists(fs::symlink_status("full/" + TemporaryFileName("A.txt")))) return 13;
        return 20 + static_cast<int>(outcome);
    });
    if (!child.failure.empty()) GTEST_SKIP() << "no disk of its own for a child: " << child.failure;
    ASSERT_TRUE(WIFEXITED(child.status)) << "wait status " << child.status;
    EXPECT_EQ(WEXITSTATUS(child.status), 20 + static_cast<int>(WriteOutcome::Stopped))
        << "1x: the disk not made full, 2x: the outcome";
    EXPECT_EQ(Read("B.txt"), "2 2 2");
    EXPECT_EQ(Names(), (std::vector<std::string>{"A.txt", "B.txt", "full"}));
}

}  // namespace
