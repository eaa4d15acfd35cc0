// What lies under a state file's name and where it lies: FIFOs, sockets and devices replaced,
// directories and links to devices left alone, links followed to the file they lead to (and
// refused where the kernel's rule for shared sticky directories says so), and directories that
// refuse a rename, whose files are written in place.
#include "file_replace_fixture.h"

namespace {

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
    // Links to devices lead to nodes of the test's own: a save that wrote through them would
    // replace those, never the machine's /dev/null and /dev/tty.
    const fs::path null = bench::MakeOwnDevice(outside_.path / "null", "/dev/null");
    const fs::path tty = bench::MakeOwnDevice(outside_.path / "tty", "/dev/tty");
    fs::create_symlink(null, "N.txt");
    fs::create_symlink(tty, "T.txt");
    MakeSocket("S.txt");
    // A device node of its own, where root may make one: the null device's numbers.
    const bool device = mknod("V.txt", S_IFCHR | 0600, makedev(1, 3)) == 0;
    for (const char* name : {"F.txt", "D.txt", "N.txt", "T.txt", "S.txt", "missing.txt"}) {
        EXPECT_FALSE(LookAt(name, kept_)) << name;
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
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(null)));
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(tty)));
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
