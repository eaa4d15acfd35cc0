// A state file that is there and cannot be read is no missing file: a look says it is there,
// keeps why it cannot be read, and no write of the tick goes over it; once it reads again it
// is written as any other. The notice on the dialog rows names each such file and its reason.
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>

#include "console/rows.h"
#include "display/file_notice.h"
#include "file_replace_fixture.h"
#include "state/state_files.h"

namespace {

TEST_F(FileReplace, AFileThatCannotBeReadIsThereAndIsNotWrittenOverUntilItReadsAgain) {
    const bool root = TwoFilesOfAnOrdinaryUser(0200);
    if (HasFatalFailure()) return;
    const bool there = LookAt("A.txt", kept_);
    const int why = kept_.Of("A.txt").unreadable;
    const FileImage images[] = {{"A.txt", "8 8 8"}, {"B.txt", "9 9 9"}};
    const WriteOutcome outcome = Save(images);
    const int stillWhy = kept_.Of("A.txt").unreadable;
    if (root) {
        ASSERT_EQ(seteuid(0), 0);
    }
    EXPECT_TRUE(there);
    EXPECT_EQ(why, EACCES);
    EXPECT_EQ(stillWhy, EACCES) << "it stays unread from one tick to the next";
    EXPECT_EQ(outcome, WriteOutcome::Refused);
    EXPECT_EQ(Read("B.txt"), "9 9 9");

    ASSERT_EQ(chmod("A.txt", 0644), 0);
    // Read only now: the bits that kept the machine out keep out an ordinary user's test too.
    EXPECT_EQ(Read("A.txt"), "1 1 1");
    if (root) {
        ASSERT_EQ(seteuid(65534), 0);
    }
    const bool thereAgain = LookAt("A.txt", kept_);
    const int whyAgain = kept_.Of("A.txt").unreadable;
    const WriteOutcome again = Save(images);
    if (root) {
        ASSERT_EQ(seteuid(0), 0);
    }
    EXPECT_TRUE(thereAgain);
    EXPECT_EQ(whyAgain, 0);
    EXPECT_EQ(again, WriteOutcome::Written);
    EXPECT_EQ(Read("A.txt"), "8 8 8");
    EXPECT_FALSE(LookAt("missing.txt", kept_));
    EXPECT_EQ(kept_.Of("missing.txt").unreadable, 0) << "a missing file is only missing";
}

// With no descriptor left, a look cannot open the file: it is there all the same, and the
// write that follows leaves it.
TEST_F(FileReplace, NoDescriptorLeftForALookIsNoMissingFile) {
    Write("A.txt", "1 1 1");
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The lowest free descriptor is the first an open would take: the limit stops there.
        const int lowest = dup(0);
        if (lowest < 0) _exit(10);
        close(lowest);
        const rlimit limit{static_cast<rlim_t>(lowest), static_cast<rlim_t>(lowest)};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(11);
        KeptFiles kept;
        if (!LookAt("A.txt", kept)) _exit(12);
        if (kept.Of("A.txt").unreadable != EMFILE) _exit(13);
        const FileImage image{"A.txt", "8 8 8"};
        if (WriteFiles({&image, 1}, kept) != WriteOutcome::Refused) _exit(14);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 dup, 11 setrlimit, 12 missing, 13 reason, 14 written";
    EXPECT_EQ(Read("A.txt"), "1 1 1");
}

TEST(FileNotice, IsEmptyWhileEveryFileReads) {
    KeptFiles kept;
    kept.Of(kButtonFile);
    kept.Of(kIngredientFile).regular = true;
    EXPECT_EQ(FileNoticeText(kept), "");
}

// From home to row 11, the heading and one row per file that cannot be read, in the files'
// order, every row blanked before it is written, and back home from row 15.
TEST(FileNotice, NamesEachUnreadableFileWithItsReasonOnTheDialogRows) {
    KeptFiles kept;
    kept.Of(kBackUpFile).unreadable = EIO;
    kept.Of(kButtonFile).unreadable = EACCES;
    const std::string blank = std::string(50, ' ') + "\r";
    const std::string expected = std::string(DownTo(kDialogArea.first).c_str()) + blank +
                                 "상태 파일을 읽거나 쓸 수 없습니다\n" + blank +
                                 "ButtonDetectionData.txt: Permission denied\n" + blank +
                                 "BackUpData.txt: Input/output error\n" + blank + "\n" +
                                 UpHomeFrom(kDialogArea.After()).c_str();
    EXPECT_EQ(FileNoticeText(kept), expected);
}

TEST(FileNotice, ARowStopsAtTheLastColumn) {
    KeptFiles kept;
    kept.Of(kIngredientFile).unreadable = EOVERFLOW;  // "Value too large for defined data type"
    const std::string text = FileNoticeText(kept);
    EXPECT_NE(text.find("IngredientSensingData.txt: Value too large for def\n"), std::string::npos)
        << text;
}

}  // namespace
