// The binary that the Debian package installs, run in the end-to-end bench: it starts on its
// menu, draws its first status panel, writes its state files and quits cleanly on Q. The
// package test extracts the package and names the installed binary in COFFEE_SIM_BINARY.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "bench_test.h"
#include "console/rows.h"
#include "state/state_files.h"

namespace {

class InstalledBinaryTest : public bench::BenchTest {
protected:
    static bench::Options InstalledBinary() {
        bench::Options options;
        const char* binary = std::getenv("COFFEE_SIM_BINARY");
        if (binary != nullptr) options.binary = binary;
        return options;
    }
};

TEST_F(InstalledBinaryTest, ShowsTheMenuAndTheFirstStatusPanelAndQuits) {
    ASSERT_NE(std::getenv("COFFEE_SIM_BINARY"), nullptr)
        << "COFFEE_SIM_BINARY must name the installed coffee-sim";
    auto& b = Launch(InstalledBinary());
    ASSERT_TRUE(b.WaitForRow(1, "--------------MENU---------------"));
    ASSERT_TRUE(b.WaitForRow(kStatusBottomRow, "---------------------------------"));
    EXPECT_EQ(b.Row(kStatusTopRow), "----------STATUS DISPLAY---------");
    EXPECT_EQ(b.Row(kStateRow), "            현재 상태 대기중");
    EXPECT_EQ(b.Cursor(), std::make_pair(1, 1));
    EXPECT_EQ(b.ReadFile(kButtonFile), "0 0 200 -1 -1 -1 -1 -1 -1");

    b.Send("q");
    auto status = b.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

}  // namespace
