// A reservation comes due at the tick whose tick time falls in its minute, runs once in that
// minute, and a refused one warns again at every tick of it; a process started inside the
// minute fires it at its second tick.
#include <string>

#include "bench_test.h"
#include "frame_log.h"
#include "state/state_files.h"

namespace {

using bench::BenchTest;
using bench::Frame;
using bench::FrameLog;

class ReservationTest : public BenchTest {};

TEST_F(ReservationTest, ACleaningAtTenFiresAtTheTickOfTenOClockAndOnceInThatMinute) {
    bench::Options options;
    options.speed = 10;
    options.files = {{kButtonFile, "0 0 200 10 0 -1 -1 -1 -1"}, {kIngredientFile, "1000 100 0"}};
    auto& b = Launch(options);
    FrameLog log(b);
    const long first = log.WaitForFrame(0, [](const Frame& f) { return Shows(f, "청소중"); });
    ASSERT_GE(first, 1);
    const auto start = static_cast<std::size_t>(first);
    // The tick of 10:00:00 takes it; a loaded machine may skip that second, never fire early.
    EXPECT_LE(log[start].Time(), "10:00:01");
    EXPECT_GE(log[start].Time(), "10:00:00");
    EXPECT_LT(log[start - 1].Time(), "10:00:00");
    EXPECT_EQ(log[start].Value(20), "950/1000ml");
    for (std::size_t i = 0; i < start; ++i) {
        EXPECT_TRUE(Shows(log[i], "대기중")) << log[i].Time();
    }

    ASSERT_TRUE(log.WaitForSize(start + 10));
    for (std::size_t i = start; i < start + 9; ++i)
        EXPECT_TRUE(Shows(log[i], "청소중")) << log[i].Time();
    EXPECT_TRUE(Shows(log[start + 9], "대기중"));
    EXPECT_EQ(log[start + 9].Value(20), "500/1000ml");

    // 500 ml would be enough for another cleaning: it is not taken again in this minute.
    const long next =
        log.WaitForFrame(start + 9, [](const Frame& f) { return f.Time() >= "10:01:00"; });
    ASSERT_GE(next, 0);
    for (std::size_t i = start + 9; i <= static_cast<std::size_t>(next); ++i) {
        EXPECT_TRUE(Shows(log[i], "대기중")) << log[i].Time();
        EXPECT_EQ(log[i].Value(20), "500/1000ml") << log[i].Time();
    }
    EXPECT_EQ(b.ReadFile(kButtonFile), "0 0 200 10 0 -1 -1 -1 -1");
    EXPECT_TRUE(b.Bells().empty());
}

TEST_F(ReservationTest, ARefusedReservationWarnsAtEveryTickOfItsMinute) {
    bench::Options options;
    // The process starts on the minute's first second: the minute begins with it, so the
    // reservation is armed for it.
    options.fakeStart = "2026-12-18 10:00:00";
    options.files = {{kButtonFile, "0 0 200 10 0 -1 -1 -1 -1"}, {kIngredientFile, "499 100 0"}};
    auto& b = Launch(options);
    FrameLog log(b);
    const long after = log.WaitForFrame(0, [](const Frame& f) { return f.Time() >= "10:01:02"; });
    ASSERT_GE(after, 2);
    ASSERT_EQ(log[0].Time(), "10:00:00") << "the first tick fell after the minute's first second";
    int warned = 0;
    for (std::size_t i = 0; i <= static_cast<std::size_t>(after); ++i) {
        const Frame& f = log[i];
        SCOPED_TRACE(f.Time());
        // The first tick belongs to start-up; every later tick of 10:00 checks and refuses.
        const bool due = i > 0 && f.Time() < "10:01:00";
        EXPECT_EQ(f.rows[31], due ? "물이 부족하니 물을 보충하세요" : "");
        EXPECT_TRUE(Shows(f, "대기중"));
        warned += due ? 1 : 0;
    }
    EXPECT_GE(warned, 30);
    EXPECT_EQ(static_cast<int>(b.Bells().size()), warned);
    EXPECT_EQ(b.ReadFile(kIngredientFile), "499 100 0");
}

// No file holds a reservation's state: a process started inside the reservation's minute fires
// it at its second tick, the first at which a request is considered, and once in that minute.
TEST_F(ReservationTest, AProcessStartedInsideTheReservationsMinuteRunsItAtItsSecondTick) {
    bench::Options options;
    options.fakeStart = "2026-12-18 10:00:10";
    options.speed = 10;
    options.files = {{kButtonFile, "0 0 200 10 0 -1 -1 -1 -1"}, {kIngredientFile, "800 100 0"}};
    auto& b = Launch(options);
    FrameLog log(b);
    const long after = log.WaitForFrame(0, [](const Frame& f) { return f.Time() >= "10:01:02"; });
    ASSERT_GE(after, 12);
    EXPECT_TRUE(Shows(log[0], "대기중")) << "no reservation fires on the first tick";
    EXPECT_EQ(log[0].Value(20), "800/1000ml");
    for (std::size_t i = 1; i < 10; ++i) {
        EXPECT_TRUE(Shows(log[i], "청소중")) << log[i].Time();
    }
    EXPECT_EQ(log[1].Value(20), "750/1000ml");
    EXPECT_TRUE(Shows(log[10], "대기중"));
    for (std::size_t i = 10; i <= static_cast<std::size_t>(after); ++i) {
        const Frame& f = log[i];
        SCOPED_TRACE(f.Time());
        EXPECT_TRUE(Shows(f, "대기중"));
        EXPECT_EQ(f.Value(20), "300/1000ml");
        EXPECT_EQ(f.rows[31], "");
    }
    EXPECT_EQ(b.ReadFile(kIngredientFile), "300 100 0");
    EXPECT_EQ(b.ReadFile(kButtonFile), "0 0 200 10 0 -1 -1 -1 -1");
    EXPECT_TRUE(b.Bells().empty());
}

}  // namespace
