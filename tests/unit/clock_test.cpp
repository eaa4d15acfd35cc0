// When a tick is due and how long the loop may wait for a key before its next pass.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <csignal>

#include "console/clock.h"

namespace {

volatile std::sig_atomic_t g_alarms = 0;
void CountAlarm(int /*signal*/) { g_alarms = g_alarms + 1; }

TEST(TickDue, DueOnceTheClockReadsAnotherSecondThanTheMarkForwardOrBack) {
    struct Case {
        std::time_t now;
        std::time_t mark;
        bool due;
    };
    const Case cases[] = {
        {100, 100, false},  // the second of the last tick
        {101, 100, true},   // the next second
        {105, 100, true},   // stopped or held up: one tick at once, missed seconds not made up
        {99, 100, true},    // the clock set back: a tick at once, not one an hour later
        {50, 100, true},   {-3600, 0, true},
    };
    for (const Case& c : cases) EXPECT_EQ(TickDue(c.now, c.mark), c.due) << c.now << " " << c.mark;
}

TEST(NanosToNextSecond, EndsJustPastTheTurnOfTheSecondAndIsNeverZero) {
    for (long nanos : {0L, 1L, 500000000L, 999000000L, 999999999L}) {
        const std::timespec now{100, nanos};
        const long wait = NanosToNextSecond(now);
        EXPECT_GE(nanos + wait, 1000000000L) << nanos;            // not before the turn
        EXPECT_LE(nanos + wait, 1000000000L + 100000L) << nanos;  // and well within 0.1 ms of it
        EXPECT_GT(wait, 0) << nanos;
    }
}

TEST(NanosBeforeNextPass, NoWaitWhenTheSecondHasTurnedElseToTheNextSecond) {
    struct Case {
        std::timespec now;
        std::time_t mark;
        bool waits;
    };
    // clang-format off
    const Case cases[] = {
        {{100, 999999999}, 100, true},  // just before the turn: a wait that ends after it
        {{101, 0}, 100, false},         // the second turned after the tick test: go round at once
        {{101, 400000000}, 100, false},
        {{100, 250000000}, 100, true},
        {{90, 250000000}, 100, false},  // clock set back: tick at once
        {{100, 0}, 100, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        const long wait = NanosBeforeNextPass(c.now, c.mark);
        EXPECT_EQ(wait, c.waits ? NanosToNextSecond(c.now) : 0)
            << c.now.tv_sec << "." << c.now.tv_nsec;
    }
}

// A pause that signals keep cutting short (a timer's every 20 ms here, as resizes would) still
// lasts the whole of its time: the sleep is taken up again for what is left.
TEST(PauseMicros, SleepsTheWholePauseThroughSignals) {
    struct sigaction counting {};
    counting.sa_handler = CountAlarm;  // no SA_RESTART: each alarm ends the sleep it falls in
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGALRM, &counting, &before), 0);
    g_alarms = 0;
    const itimerval every20ms{{0, 20000}, {0, 20000}};
    ASSERT_EQ(setitimer(ITIMER_REAL, &every20ms, nullptr), 0);
    std::timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    PauseMicros(150000);
    std::timespec end{};
    clock_gettime(CLOCK_MONOTONIC, &end);
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &before, nullptr);
    const long slept =
        (end.tv_sec - start.tv_sec) * 1000000L + (end.tv_nsec - start.tv_nsec) / 1000;
    EXPECT_GT(g_alarms, 0) << "no signal cut the pause";
    EXPECT_GE(slept, 150000) << g_alarms << " signals";
}

}  // namespace
