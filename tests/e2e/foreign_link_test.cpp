// Root runs the machine in a directory another user owns, where that user has placed the
// button file as a link to a root-only file and the progress file as a dangling link into a
// root-only directory: neither link is followed, the root-only file keeps its bytes, nothing
// appears in the root-only directory, the ingredient file is saved as usual, and the dialog
// rows name both files with the reason.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench_test.h"
#include "console/rows.h"
#include "scratch_dir.h"
#include "state/state_files.h"
#include "unprivileged.h"

namespace {

namespace fs = std::filesystem;

class ForeignLinks : public bench::BenchTest {};

TEST_F(ForeignLinks, AreNotFollowedByRootAndAreNamedOnTheDialogRows) {
    if (!bench::NeedsUserChange()) GTEST_SKIP() << "needs root to plant another user's links";
    bench::ScratchDir dir("coffee-foreign", 0755);
    bench::ScratchDir vault("coffee-vault", 0700);
    const fs::path precious = vault.path / "precious.txt";
    vault.Write("precious.txt", "precious");
    ASSERT_EQ(chmod(precious.c_str(), 0600), 0);
    const fs::path inside = vault.path / "inner";
    ASSERT_TRUE(fs::create_directory(inside));
    dir.Write(kIngredientFile, "1000 0 0");
    fs::create_symlink(precious, dir.path / kButtonFile);
    fs::create_symlink(inside / "made.txt", dir.path / kBackUpFile);
    for (const char* name : {kButtonFile, kIngredientFile, kBackUpFile}) {
        ASSERT_EQ(lchown((dir.path / name).c_str(), bench::kUnprivilegedId, bench::kUnprivilegedId),
                  0);
    }
    ASSERT_EQ(chown(dir.path.c_str(), bench::kUnprivilegedId, bench::kUnprivilegedId), 0);

    bench::Options options;
    options.workDir = dir.path;
    auto& b = Launch(options);
    ASSERT_TRUE(b.WaitForRow(DialogRow(0), "상태 파일을 읽거나 쓸 수 없습니다"));
    ASSERT_TRUE(b.WaitForTicks(2));
    EXPECT_EQ(b.Row(DialogRow(1)), "ButtonDetectionData.txt: 다른 사용자의 링크");
    EXPECT_EQ(b.Row(DialogRow(2)), "BackUpData.txt: 다른 사용자의 링크");
    b.Send("C");
    ASSERT_TRUE(b.WaitForRow(kWaterRow, "              물 잔량 500/1000ml", 20));
    ASSERT_TRUE(b.WaitForTicks(2));
    EXPECT_EQ(bench::ReadBytes(precious), "precious");
    EXPECT_EQ(bench::Names(inside), std::vector<std::string>{});
    EXPECT_EQ(bench::ReadBytes(dir.path / kIngredientFile), "500 0 0");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.path / kButtonFile)));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.path / kBackUpFile)));
}

}  // namespace
