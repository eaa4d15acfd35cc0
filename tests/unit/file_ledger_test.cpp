// The ledger of the state files saves a waiting machine its reads, never a write: once it
// trusts a file's identity, a file changed from outside in any way is looked at again and put
// right, and a file that no longer opens for reading is said so.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "scratch_dir.h"
#include "state/file_replace.h"

namespace {

namespace fs = std::filesystem;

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

    bench::ScratchDir dir_{"coffee-ledger"};
    fs::path previous_;
    FileLedger ledger_;
};

TEST_P(FileLedgerTest, AFileChangedFromOutsideIsPutRightAtTheNextWrite) {
    const FileImage image{"A.txt", "1 2 3"};
    ASSERT_TRUE(ReplaceFiles({&image, 1}, ledger_));
    // The read-back that lets the ledger trust the identity comes well after the write.
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    ASSERT_TRUE(ReplaceFiles({&image, 1}, ledger_));
    ASSERT_TRUE(FileOpensForReading("A.txt", ledger_));
    ASSERT_TRUE(ledger_.Of("A.txt").settled);

    GetParam().apply();
    EXPECT_EQ(FileOpensForReading("A.txt", ledger_), GetParam().opensAfter);
    if (fs::is_directory("A.txt")) fs::remove("A.txt");
    EXPECT_TRUE(ReplaceFiles({&image, 1}, ledger_));
    EXPECT_EQ(bench::ReadBytes("A.txt"), "1 2 3");
    EXPECT_TRUE(FileOpensForReading("A.txt", ledger_));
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
    FileLedger ledger;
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
