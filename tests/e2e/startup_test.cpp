// The simulator starts on its menu, ticks once a fake second and ends on Q.
#include <sys/wait.h>

#include "bench_test.h"
#include "console/rows.h"
#include "layout_check.h"

namespace {

using bench::BenchTest;

using bench::kMenu;

class StartupTest : public BenchTest {};

TEST_F(StartupTest, MenuStandsOnRowsOneToTenAndTheCursorRestsAtHome) {
    auto& b = Launch();
    // Rows count from 1 and kMenu from 0, so row 10 is kMenu[9]; the other rows are read only once
    // this last one has appeared.
    ASSERT_TRUE(b.WaitForRow(10, kMenu[9]));
    for (int row = 1; row <= 10; ++row) EXPECT_EQ(b.Row(row), kMenu[row - 1]) << "row " << row;
    EXPECT_EQ(b.Cursor(), std::make_pair(1, 1));
}

TEST_F(StartupTest, QuitClearsTheScreenAndEndsWithStatusZero) {
    for (const char* key : {"Q", "q"}) {
        // Either key ends the program, so each needs a launch of its own.
        auto& b = Launch();
        ASSERT_TRUE(b.WaitForRow(10, kMenu[9]));
        b.Send(key);
        auto status = b.WaitForExit();
        ASSERT_TRUE(status.has_value()) << key;
        // WEXITSTATUS means something only after a normal exit, so that is checked first.
        EXPECT_TRUE(WIFEXITED(*status)) << key;
        EXPECT_EQ(WEXITSTATUS(*status), 0) << key;
        for (int row = 1; row <= bench::kRows; ++row) EXPECT_EQ(b.Row(row), "") << key << row;
    }
}

}  // namespace

namespace {

TEST_F(StartupTest, FirstPanelShowsTheTickTimeOneSecondBehindTheClock) {
    auto& b = Launch();
    // The prefix matches seconds 50 to 59, so a first panel at 09:59:51 would also end the wait,
    // then fail the exact comparison below.
    ASSERT_TRUE(b.WaitForRowContaining(kClockRow, "09:59:5"));
    EXPECT_EQ(b.Row(kClockRow), "            현재 시간 09:59:50");
    ASSERT_TRUE(b.WaitForTicks(3));
    // No key was sent, so the ticks leave the machine waiting.
    EXPECT_EQ(b.Row(kStateRow), "            현재 상태 대기중");
    EXPECT_EQ(b.Cursor(), std::make_pair(1, 1));
}

}  // namespace
