// One program per set of state files: a write through a link goes into the link's directory
// only while this process holds that directory's lock; while another holder has it, the name
// is refused, its reason kept for the operator, and the other files are still written.
#include "file_replace_fixture.h"

namespace {

TEST_F(FileReplace, AWriteThroughALinkIntoADirectoryAnotherProgramLocksIsRefused) {
    const fs::path target = outside_.path / "a.txt";
    Write(target, "1 1 1");
    fs::create_symlink(target, "A.txt");
    Write("B.txt", "2 2 2");
    const FileImage images[] = {{"A.txt", "8 8 8"}, {"B.txt", "9 9 9"}};
    {
        // Another holder of the outside directory's lock: a lock taken through another open
        // of the directory shuts this one out as another program's would.
        LinkedLocks other;
        ASSERT_EQ(LockDirectoryOf(outside_.path.string() + "/", other), DirectoryLock::Taken);
        EXPECT_EQ(Save(images), WriteOutcome::Refused);
        EXPECT_EQ(Read(target), "1 1 1");
        EXPECT_EQ(Read("B.txt"), "9 9 9");
        EXPECT_STREQ(kept_.Of("A.txt").linkRefusal, kLinkLockedElsewhere);
        EXPECT_FALSE(LockLinkedDirectory("A.txt", kept_));
    }
    // Once the other has let go, this process takes the lock and writes through the link.
    EXPECT_TRUE(LockLinkedDirectory("A.txt", kept_));
    EXPECT_EQ(Save(images), WriteOutcome::Written);
    EXPECT_EQ(Read(target), "8 8 8");
    EXPECT_EQ(kept_.Of("A.txt").linkRefusal, nullptr);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("A.txt")));
}

// The working directory's own lock is the program's: a link within it, and a second link into
// a directory already held, take no second lock (which the first would refuse).
TEST_F(FileReplace, ALinkIntoTheWorkingDirectoryOrADirectoryAlreadyHeldTakesNoSecondLock) {
    Write("a.txt", "1 1 1");
    fs::create_symlink("a.txt", "A.txt");
    Write(outside_.path / "b.txt", "2 2 2");
    Write(outside_.path / "c.txt", "3 3 3");
    fs::create_symlink(outside_.path / "b.txt", "B.txt");
    fs::create_symlink(outside_.path / "c.txt", "C.txt");
    EXPECT_EQ(LockDirectoryOf(".", kept_.locks), DirectoryLock::Taken);
    EXPECT_TRUE(LockLinkedDirectory("A.txt", kept_));
    EXPECT_TRUE(LockLinkedDirectory("B.txt", kept_));
    EXPECT_TRUE(LockLinkedDirectory("C.txt", kept_));
    EXPECT_EQ(kept_.locks.held.size(), 1U);
    const FileImage images[] = {{"A.txt", "7 7 7"}, {"B.txt", "8 8 8"}, {"C.txt", "9 9 9"}};
    EXPECT_EQ(Save(images), WriteOutcome::Written);
    EXPECT_EQ(Read("a.txt"), "7 7 7");
    EXPECT_EQ(Read(outside_.path / "c.txt"), "9 9 9");
}

}  // namespace
