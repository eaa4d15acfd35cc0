// The clock of a running machine set back or forward (an administrator's correction, a time-sync
// step): ticks go on at once, one for each second of the clock, and a run under way ends.
#include <sys/wait.h>

#include <string>
#include <vector>

#include "bench_test.h"
#include "clock_file.h"
#include "console/rows.h"
#include "frame_log.h"
#include "state/state_files.h"

namespace {

struct ClockJump {
    const char* name;
    const char* after;  // the clock setting written while the cleaning runs
    const char* hour;   // what the panel's clock shows after the jump
    int hourAfter;      // the hour of the clock after the jump
};

void PrintTo(const ClockJump& c, std::ostream* out) { *out << c.name; }

class ClockJumpTest : public bench::BenchTest, public ::testing::WithParamInterface<ClockJump> {};

using bench::TickSeconds;

TEST_P(ClockJumpTest, TicksGoOnOncePerSecondAndACleaningUnderWayEnds) {
    const ClockJump& c = GetParam();
    bench::ClockFile clock;
    clock.Set("@2026-12-18 10:00:00 x10");
    bench::Options options;
    options.clockFile = clock.Path();
    options.files = {{kIngredientFile, "800 0 0"}};
    auto& b = Launch(options);
    std::string output;
    ASSERT_TRUE(b.WaitForRowContaining(kClockRow, "10:00:01"));
    b.Send("C");
    ASSERT_TRUE(b.WaitForRowContaining(kWaterRow, " 750/1000ml"));
    b.OnOutput([&](std::string_view chunk) { output += chunk; });
    clock.Set(c.after);
    EXPECT_TRUE(b.WaitForRowContaining(kClockRow, c.hour, 5)) << b.Row(kClockRow);
    // The cleaning goes on to its end, and the machine takes keys again.
    EXPECT_TRUE(b.WaitForRowContaining(kWaterRow, " 300/1000ml", 5)) << b.Row(kWaterRow);
    EXPECT_TRUE(b.WaitForRow(kStateRow, "            현재 상태 대기중", 5));
    ASSERT_TRUE(b.WaitForTicks(2));
    // From the first panel of the new clock, one tick for each second: none twice, none
    // skipped. (The panels before it may show the old clock or not, as the jump lands.)
    const std::vector<int> seconds = TickSeconds(output);
    std::size_t jump = 0;
    while (jump < seconds.size() && seconds[jump] / 3600 != c.hourAfter) ++jump;
    ASSERT_GT(seconds.size(), jump + 3) << testing::PrintToString(seconds);
    for (std::size_t i = jump + 1; i < seconds.size(); ++i) {
        EXPECT_EQ(seconds[i] - seconds[i - 1], 1) << i << " of " << testing::PrintToString(seconds);
    }
    b.Send("q");
    auto status = b.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

const ClockJump kJumps[] = {
    {"back_an_hour", "@2026-12-18 09:00:00 x10", " 09:00:", 9},
    {"forward_an_hour", "@2026-12-18 11:00:00 x10", " 11:00:", 11},
};

INSTANTIATE_TEST_SUITE_P(Jumps, ClockJumpTest, ::testing::ValuesIn(kJumps),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
