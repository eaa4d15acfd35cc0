// A refused request shows its message on the warning panel for one tick and rings its bell
// pattern; the pauses of the pattern hold the machine and put off the next tick.
#include <string>

#include "bench_test.h"
#include "frame_log.h"
#include "state/state_files.h"

namespace {

using bench::BenchTest;
using bench::Frame;
using bench::FrameLog;
using bench::SecondsOfDay;

constexpr const char* kTop = "----------------WARNING DISPLAY----------------";
constexpr const char* kBottom = "-----------------------------------------------";
constexpr const char* kWater = "물이 부족하니 물을 보충하세요";
constexpr const char* kBeans = "원두가 부족하니 원두 혹은 커피가루를 보충하세요";
constexpr const char* kGrounds = "남은 커피가루를 제거하세요";

class WarningTest : public BenchTest {
protected:
    // Starts the machine, presses E after the first tick and waits for the frame of the
    // warning and the one after it; the index of the warning's frame.
    long Refuse(bench::TerminalBench& b, FrameLog& log, const char* message) {
        if (!log.WaitForSize(1)) return -1;
        b.Send("e");
        const long at = log.WaitForFrame(0, [&](const Frame& f) { return f.rows[31] == message; });
        if (at < 0 || !log.WaitForSize(static_cast<std::size_t>(at) + 2)) return -1;
        return at;
    }
};

TEST_F(WarningTest, WaterShowsForExactlyOneTickWithOneBell) {
    auto& b = Launch();
    FrameLog log(b);
    const long at = Refuse(b, log, kWater);
    ASSERT_GE(at, 1);
    const auto i = static_cast<std::size_t>(at);
    const Frame& warned = log[i];
    EXPECT_EQ(warned.rows[30], kTop);
    EXPECT_EQ(warned.rows[32], kBottom);
    EXPECT_EQ(warned.rows[29], "");
    EXPECT_EQ(warned.rows[33], "");
    EXPECT_EQ(warned.Value(17), "대기중");
    for (std::size_t other : {i - 1, i + 1}) {
        for (int row = 30; row <= 32; ++row)
            EXPECT_EQ(log[other].rows[static_cast<std::size_t>(row)], "") << other;
    }
    ASSERT_TRUE(log.WaitForSize(i + 4));
    ASSERT_EQ(b.Bells().size(), 1u);
    EXPECT_EQ(b.Bells()[0].frames, at + 1);  // rung after the panels of its tick
    EXPECT_EQ(b.Cursor(), std::make_pair(1, 1));
    // The request was dropped: no warning comes again.
    for (std::size_t k = i + 1; k < log.Size(); ++k) EXPECT_EQ(log[k].rows[31], "") << k;
}

TEST_F(WarningTest, BeansRingThreeBellsASecondApartAndPutTheNextTickOffThreeSeconds) {
    bench::Options options;
    options.speed = 2;  // bells half a real second apart, and a steady one-second rhythm
    options.files = {{kIngredientFile, "1000 5 0"}};
    auto& b = Launch(options);
    FrameLog log(b);
    const long at = Refuse(b, log, kBeans);
    ASSERT_GE(at, 0);
    const auto i = static_cast<std::size_t>(at);
    ASSERT_EQ(b.Bells().size(), 3u);
    for (const bench::Bell& bell : b.Bells()) EXPECT_EQ(bell.frames, at + 1);
    for (std::size_t k = 1; k < 3; ++k) {
        const double gap = b.Bells()[k].fakeSeconds - b.Bells()[k - 1].fakeSeconds;
        EXPECT_GT(gap, 0.6) << k;
        EXPECT_LT(gap, 1.6) << k;
    }
    EXPECT_EQ(SecondsOfDay(log[i + 1].Time()) - SecondsOfDay(log[i].Time()), 3)
        << log[i].Time() << " then " << log[i + 1].Time();
    EXPECT_EQ(log[i + 1].rows[31], "");
}

TEST_F(WarningTest, SpentGroundsRingTwoBellsHalfASecondApart) {
    bench::Options options;
    options.speed = 2;
    options.files = {{kIngredientFile, "1000 100 2"}};
    auto& b = Launch(options);
    FrameLog log(b);
    const long at = Refuse(b, log, kGrounds);
    ASSERT_GE(at, 0);
    ASSERT_EQ(b.Bells().size(), 2u);
    for (const bench::Bell& bell : b.Bells()) EXPECT_EQ(bell.frames, at + 1);
    const double gap = b.Bells()[1].fakeSeconds - b.Bells()[0].fakeSeconds;
    EXPECT_GT(gap, 0.25);
    EXPECT_LT(gap, 0.9);
    EXPECT_EQ(log[static_cast<std::size_t>(at) + 1].rows[31], "");
}

}  // namespace
