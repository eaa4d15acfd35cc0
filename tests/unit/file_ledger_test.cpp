// The ledger of the state files saves a waiting machine its reads, never a write: once it
// trusts a file's identity, a file changed from outside in any way is looked at again and put
// right, and a file that no longer opens for reading is said so.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "scratch_dir.h"
#include "state/file_replace.h"

namespace {

namespace fs = std::filesystem;

// The ledger's clock in these tests: time passes when a test says so.
timespec g_now{1000, 0};
timespec TestClock() { return g_now; }
FileLedger LedgerOnTheTestClock() {
    FileLedger ledger;
    ledger.clock = TestClock;
    return ledger;
}
void Pass(long milliseconds) {
    const long long nanos = g_now.tv_nsec + milliseconds * 1000000LL;
    g_now.tv_sec += static_cast<time_t>(nanos / 1000000000LL);
    g_now.tv_nsec = static_cast<long>(nanos % 1000000000LL);
}

struct OutsideChange {
    const char* name;
    std::function<void()> apply;
    bool opensAfter;  // whether the file opens for reading after the change (as root or not)
};

void PrintTo(const OutsideChange& change, std::ostream* out) { *out << change.name; }

void Write(const fs::path& path, const std::string& text) {
    ASSERT_TRUE(bench::WriteBytes(path, text)) << path;
}

const OutsideChange kChanges[] = {
    {"RewrittenInPlaceWithTheSameSize", [] { Write("A.txt", "9 9 9"); }, true},
    {"ReplacedByAnotherFile",
     [] {
         Write("B.txt", "7 7 7");
         fs::rename("B.txt", "A.txt");
     },
     true},
    {"Removed", [] { fs::remove("A.txt"); }, false},
    {"ReplacedByADirectory",
     [] {
         fs::remove("A.txt");
         fs::create_directory("A.txt");
     },
     false},
};

class FileLedgerTest : public ::testing::TestWithParam<OutsideChange> {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        fs::current_path(dir_.path);
    }
    void TearDown() override { fs::current_path(previous_); }

    // A file written, then read back well after the write: the ledger trusts its identity.
    // The file's modification time is set two seconds back, as if the file system's clock had
    // moved on since, so that a change made now stamps the file with another time whatever
    // the steps of that clock (the ledger's own clock is the test's).
    void Settle(const FileImage& image) {
        ASSERT_TRUE(ReplaceFiles({&image, 1}, ledger_));
        struct stat st {};
        ASSERT_EQ(stat(image.name, &st), 0);
        timespec times[2] = {st.st_atim, st.st_mtim};
        times[1].tv_sec -= 2;
        ASSERT_EQ(utimensat(AT_FDCWD, image.name, times, 0), 0);
        for (int look = 0; look < 2; ++look) {  // the first read-back finds the new times
            Pass(1600);
            ASSERT_TRUE(ReplaceFiles({&image, 1}, ledger_));
        }
        ASSERT_TRUE(FileOpensForReading(image.name, ledger_));
        ASSERT_TRUE(ledger_.Of(image.name).settled);
    }

    bench::ScratchDir dir_{"coffee-ledger"};
    fs::path previous_;
    FileLedger ledger_ = LedgerOnTheTestClock();
};

TEST_P(FileLedgerTest, AFileChangedFromOutsideIsPutRightAtTheNextWrite) {
    const FileImage image{"A.txt", "1 2 3"};
    Settle(image);

    GetParam().apply();
    EXPECT_EQ(FileOpensForReading("A.txt", ledger_), GetParam().opensAfter);
    if (fs::is_directory("A.txt")) fs::remove("A.txt");
    EXPECT_TRUE(ReplaceFiles({&image, 1}, ledger_));
    EXPECT_EQ(bench::ReadBytes("A.txt"), "1 2 3");
    EXPECT_TRUE(FileOpensForReading("A.txt", ledger_));
}

// A trusted file is not read back, yet new bytes for it are written: the machine's next level
// reaches the disk however long the file has been left alone.
TEST_F(FileLedgerTest, ATrustedFileTakesNewBytes) {
    Settle({"A.txt", "1 2 3"});
    const FileImage next{"A.txt", "4 5 6"};
    EXPECT_TRUE(ReplaceFiles({&next, 1}, ledger_));
    EXPECT_EQ(bench::ReadBytes("A.txt"), "4 5 6");
}

INSTANTIATE_TEST_SUITE_P(Changes, FileLedgerTest, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// Right after a look the identity is not yet trusted: a change made within the same step of
// the file system's clock, which leaves the times as they were, is still found by reading.
// (A kernel that stamps a file looked at since its last change with a fine-grained time closes
// that window itself; on such a kernel this shows only that nothing is missed.)
TEST(FileLedger, AChangeRightAfterAWriteIsFoundByReadingBack) {
    bench::ScratchDir dir{"coffee-ledger"};
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path);
    FileLedger ledger = LedgerOnTheTestClock();
    const FileImage image{"A.txt", "1 2 3"};
    ASSERT_TRUE(ReplaceFiles({&image, 1}, ledger));
    ASSERT_TRUE(ReplaceFiles({&image, 1}, ledger));  // read back at once: not trusted yet
    Write("A.txt", "9 9 9");
    EXPECT_TRUE(ReplaceFiles({&image, 1}, ledger));
    EXPECT_EQ(bench::ReadBytes("A.txt"), "1 2 3");
    EXPECT_FALSE(ledger.Of("A.txt").settled);
    fs::current_path(previous);
}

}  // namespace
