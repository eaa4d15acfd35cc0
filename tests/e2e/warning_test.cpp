// A refused request shows its message on the warning panel for one tick and rings its bell
// pattern; the pauses of the pattern hold the machine and put off the next tick. In a window
// too small for the layout nothing is drawn, but the pattern rings all the same.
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

// Resizes while the beans bells ring: each brings a signal that cuts the sleep of a pause
// short, and the pause sleeps the rest of it, so the bells keep their second and the next tick
// its three seconds.
TEST_F(WarningTest, BeansBellsKeepTheirPausesThroughResizes) {
    bench::Options options;
    options.speed = 2;  // bells half a real second apart
    options.files = {{kIngredientFile, "1000 5 0"}};
    auto& b = Launch(options);
    FrameLog log(b);
    ASSERT_TRUE(log.WaitForSize(1));
    b.Send("e");
    ASSERT_TRUE(b.WaitFor([&] { return !b.Bells().empty(); }));
    // A resize every 50 ms of real time, ten to a pause, until the last bell.
    for (int resize = 0; resize < 100 && b.Bells().size() < 3; ++resize) {
        b.Resize(resize % 2 == 0 ? 34 : 33, resize % 2 == 0 ? 52 : 50);
        b.Pump(0.05);
    }
    b.Resize(33, 50);
    ASSERT_EQ(b.Bells().size(), 3u);
    for (std::size_t k = 1; k < 3; ++k) {
        const double gap = b.Bells()[k].fakeSeconds - b.Bells()[k - 1].fakeSeconds;
        EXPECT_GT(gap, 0.9) << k;
        EXPECT_LT(gap, 1.6) << k;
    }
    // The redraws the resizes ask for show the warning's tick again; the next tick is three
    // seconds on.
    const long warned = log.WaitForFrame(0, [](const Frame& f) { return f.rows[31] == kBeans; });
    ASSERT_GE(warned, 0);
    const std::string at = log[static_cast<std::size_t>(warned)].Time();
    const long next = log.WaitForFrame(static_cast<std::size_t>(warned),
                                       [&](const Frame& f) { return f.Time() != at; });
    ASSERT_GE(next, 0);
    EXPECT_EQ(SecondsOfDay(log[static_cast<std::size_t>(next)].Time()) - SecondsOfDay(at), 3)
        << at << " then " << log[static_cast<std::size_t>(next)].Time();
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

// A refusal's bells in a window too small for the layout, as common a window as 24x80: the
// operator who cannot see the panel still hears the refusal, with the pattern's timing.
struct SmallWindowPattern {
    const char* name;
    int rows;
    int cols;
    const char* ingredients;
    std::size_t bells;
    double minGap;  // fake seconds between bells
    double maxGap;
};

void PrintTo(const SmallWindowPattern& c, std::ostream* out) { *out << c.name; }

const SmallWindowPattern kSmallWindowPatterns[] = {
    {"WaterAt24x80", 24, 80, "0 100 0", 1, 0, 0},
    {"BeansAt24x80", 24, 80, "1000 5 0", 3, 0.6, 1.6},
    {"SpentGroundsAt24x80", 24, 80, "1000 100 2", 2, 0.25, 0.9},
    {"BeansAt20x40", 20, 40, "1000 5 0", 3, 0.6, 1.6},
};

class SmallWindowBellsTest : public BenchTest,
                             public ::testing::WithParamInterface<SmallWindowPattern> {};

TEST_P(SmallWindowBellsTest, RingTheirPatternWhileTheMessageStands) {
    const SmallWindowPattern& p = GetParam();
    bench::Options options;
    options.speed = 2;  // bells half a real second apart
    options.rows = p.rows;
    options.cols = p.cols;
    options.files = {{kIngredientFile, p.ingredients}};
    auto& b = Launch(options);
    const std::string size = std::to_string(p.rows) + "x" + std::to_string(p.cols);
    ASSERT_TRUE(b.WaitForRowContaining(3, size)) << "no small-window message";
    ASSERT_TRUE(b.WaitFor([&] { return b.FileExists(kButtonFile); })) << "no first tick";
    b.Pump(0.6);  // a tick or so after the first, which would undo the request
    b.Send("e");
    ASSERT_TRUE(b.WaitFor([&] { return b.Bells().size() >= p.bells; }, 10)) << "no bells";
    b.Pump(1.5);  // a bell too many would come within this
    ASSERT_EQ(b.Bells().size(), p.bells);
    for (std::size_t k = 1; k < p.bells; ++k) {
        const double gap = b.Bells()[k].fakeSeconds - b.Bells()[k - 1].fakeSeconds;
        EXPECT_GT(gap, p.minGap) << k;
        EXPECT_LT(gap, p.maxGap) << k;
    }
    EXPECT_NE(b.Row(3).find(size), std::string::npos) << "the message stands";
    for (int row = 6; row <= p.rows; ++row) EXPECT_EQ(b.Row(row), "") << "row " << row;
    EXPECT_EQ(b.Cursor(), std::make_pair(1, 1));
}

INSTANTIATE_TEST_SUITE_P(Patterns, SmallWindowBellsTest, ::testing::ValuesIn(kSmallWindowPatterns),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
