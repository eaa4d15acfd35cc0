// The clock of a running machine set back or forward (an administrator's correction, a time-sync
// step): ticks go on at once, one for each second of the clock, and a run under way ends.
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_test.h"
#include "console/rows.h"
#include "frame_log.h"
#include "state/state_files.h"
#include "stepped_clock.h"

namespace {

struct ClockJump {
    const char* name;
    int to;  // the second of the day the clock is set to while the cleaning runs
};

void PrintTo(const ClockJump& c, std::ostream* out) { *out << c.name; }

class ClockJumpTest : public bench::BenchTest, public ::testing::WithParamInterface<ClockJump> {};

using bench::SteppedClock;
using bench::TickSeconds;
using bench::TimeOfDay;

constexpr int kTen = 10 * 3600;

TEST_P(ClockJumpTest, TicksGoOnOncePerSecondAndACleaningUnderWayEnds) {
    const ClockJump& c = GetParam();
    SteppedClock clock(kTen);
    bench::Options options;
    options.clockFile = clock.Path();
    options.files = {{kIngredientFile, "800 0 0"}};
    auto& b = Launch(options);
    ASSERT_TRUE(clock.MoveTo(b, kTen + 1));
    ASSERT_TRUE(clock.MoveTo(b, kTen + 2));
    ASSERT_TRUE(b.WaitForKeyRead());
    b.Send("C");
    int now = kTen + 2;
    while (!b.Row(kWaterRow).ends_with(" 750/1000ml") && now < kTen + 5) {
        ASSERT_TRUE(clock.MoveTo(b, ++now));
    }
    ASSERT_TRUE(b.Row(kWaterRow).ends_with(" 750/1000ml")) << b.Dump();

    std::string output;
    b.OnOutput([&](std::string_view chunk) { output += chunk; });
    // The jump, then the clock's seconds one by one: the tick after the jump comes at once,
    // and from it on one tick for each second, none twice and none skipped, until the cleaning
    // has ended and the machine waits.
    now = c.to;
    ASSERT_TRUE(clock.MoveTo(b, now)) << b.Dump();
    for (int step = 0; step < 12 && !b.Row(kStateRow).ends_with("대기중"); ++step) {
        ASSERT_TRUE(clock.MoveTo(b, ++now)) << b.Dump();
    }
    EXPECT_TRUE(b.Row(kWaterRow).ends_with(" 300/1000ml")) << b.Dump();
    EXPECT_TRUE(b.Row(kStateRow).ends_with("대기중")) << b.Dump();
    EXPECT_EQ(b.Row(kClockRow), "            현재 시간 " + TimeOfDay(now - 1)) << b.Dump();
    const std::vector<int> seconds = TickSeconds(output);
    ASSERT_GE(seconds.size(), 3u) << testing::PrintToString(seconds);
    // The first panel of the jump still shows the second in which the last tick before it
    // ended; every later one shows the second before the clock's.
    for (std::size_t i = 1; i < seconds.size(); ++i) {
        EXPECT_EQ(seconds[i], c.to + static_cast<int>(i) - 1)
            << i << " of " << testing::PrintToString(seconds);
    }
    ASSERT_TRUE(b.WaitForKeyRead());
    b.Send("q");
    auto status = b.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

const ClockJump kJumps[] = {
    {"back_an_hour", 9 * 3600},
    {"forward_an_hour", 11 * 3600},
};

INSTANTIATE_TEST_SUITE_P(Jumps, ClockJumpTest, ::testing::ValuesIn(kJumps),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
