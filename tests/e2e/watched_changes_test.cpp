// Changes another program makes to the state files while the machine waits, of the kinds that
// leave a file's bytes where a kept descriptor no longer reads them, or read them only through
// it: each is put right at the next tick, as a change of any kind is.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "bench_test.h"
#include "console/rows.h"
#include "outside_edits.h"
#include "scratch_dir.h"
#include "state/state_files.h"
#include "state_file_bytes.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kButton = "0 1 300 -1 -1 -1 -1 -1 -1";
constexpr const char* kLevels = "800 50 0";

// A change to the machine's directory `work`, with `outside` beside it for links to lead into;
// `put right` is the file that must hold the records' bytes after the next tick.
struct WatchedChange {
    const char* name;
    std::function<void(const fs::path& work, const fs::path& outside)> before;
    std::function<void(const fs::path& work, const fs::path& outside)> change;
    std::function<fs::path(const fs::path& work, const fs::path& outside)> putRight;
    const char* bytes;  // what that file must hold
};

void PrintTo(const WatchedChange& c, std::ostream* out) { *out << c.name; }

using bench::Put;
using bench::RenameOver;
using bench::WriteInPlaceKeepingTimes;

// The button file as a link to a file of the outside directory.
void ButtonLinkedOutside(const fs::path& work, const fs::path& outside) {
    Put(outside / "button.txt", kButton);
    fs::create_symlink(outside / "button.txt", work / kButtonFile);
}

const WatchedChange kChanges[] = {
    {"buttonRenamedOver", [](const fs::path&, const fs::path&) {},
     [](const fs::path& work, const fs::path&) {
         RenameOver(work / kButtonFile, "1 0 100 -1 -1 -1 -1 -1 -1");
     },
     [](const fs::path& work, const fs::path&) { return work / kButtonFile; }, kButton},
    {"levelsWrittenInPlaceKeepingTimes", [](const fs::path&, const fs::path&) {},
     [](const fs::path& work, const fs::path&) {
         WriteInPlaceKeepingTimes(work / kIngredientFile, "999 99 1");
     },
     [](const fs::path& work, const fs::path&) { return work / kIngredientFile; }, kLevels},
    {"progressRenamedOver", [](const fs::path&, const fs::path&) {},
     [](const fs::path& work, const fs::path&) {
         RenameOver(work / kBackUpFile, "1 2 0 0 0 1000 100");
     },
     [](const fs::path& work, const fs::path&) { return work / kBackUpFile; }, bench::kNoRun},
    {"linkTargetRenamedOver", ButtonLinkedOutside,
     [](const fs::path&, const fs::path& outside) {
         RenameOver(outside / "button.txt", "1 0 100 -1 -1 -1 -1 -1 -1");
     },
     [](const fs::path&, const fs::path& outside) { return outside / "button.txt"; }, kButton},
    {"linkTargetWrittenInPlace", ButtonLinkedOutside,
     [](const fs::path&, const fs::path& outside) {
         WriteInPlaceKeepingTimes(outside / "button.txt", "0 0 100 -1 -1 -1 -1 -1 -1");
     },
     [](const fs::path&, const fs::path& outside) { return outside / "button.txt"; }, kButton},
    {"linkRetargeted", ButtonLinkedOutside,
     [](const fs::path& work, const fs::path& outside) {
         Put(outside / "other.txt", "1 0 100 -1 -1 -1 -1 -1 -1");
         fs::create_symlink(outside / "other.txt", work / ".new-link");
         fs::rename(work / ".new-link", work / kButtonFile);
     },
     [](const fs::path&, const fs::path& outside) { return outside / "other.txt"; }, kButton},
};

class WatchedChanges : public bench::BenchTest,
                       public ::testing::WithParamInterface<WatchedChange> {
protected:
    bench::ScratchDir work_{"coffee-watched", 0755};
    bench::ScratchDir outside_{"coffee-watched-outside", 0755};
};

TEST_P(WatchedChanges, ArePutRightAtTheNextTick) {
    const WatchedChange& c = GetParam();
    work_.Write(kIngredientFile, kLevels);
    work_.Write(kBackUpFile, bench::kNoRun);
    c.before(work_.path, outside_.path);
    if (!fs::exists(work_.path / kButtonFile)) work_.Write(kButtonFile, kButton);
    if (HasFatalFailure()) return;
    bench::Options options;
    options.workDir = work_.path;
    auto& b = Launch(options);
    ASSERT_TRUE(b.WaitForRowContaining(kWaterRow, "800/1000ml"));
    ASSERT_TRUE(b.WaitForTicks(2));
    c.change(work_.path, outside_.path);
    if (HasFatalFailure()) return;
    const fs::path file = c.putRight(work_.path, outside_.path);
    // The next tick, or the one after when the change fell inside a tick.
    EXPECT_TRUE(bench::WithinTicks(b, 2, [&] { return bench::ReadBytes(file) == c.bytes; }))
        << bench::ReadBytes(file);
    ASSERT_TRUE(b.WaitForTicks(1));
    EXPECT_EQ(bench::ReadBytes(file), c.bytes);
    EXPECT_EQ(b.Row(kWaterRow), "              물 잔량 800/1000ml");
}

INSTANTIATE_TEST_SUITE_P(Kinds, WatchedChanges, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
