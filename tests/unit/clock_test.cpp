// When a tick is due and how long the loop may wait for a key before its next pass.
#include <gtest/gtest.h>

#include "console/clock.h"

namespace {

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

}  // namespace
