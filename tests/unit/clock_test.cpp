// When a tick is due and how long the loop may wait for a key before its next pass.
#include <gtest/gtest.h>

#include "console/clock.h"

namespace {

TEST(TickDue, DueOnceTheClockReadsOneOrMoreSecondsPastTheMark) {
    struct Case {
        std::time_t now;
        std::time_t mark;
        bool due;
    };
    const Case cases[] = {
        {100, 100, false},  // the second of the last tick
        {101, 100, true},   // the next second
        {105, 100, true},   // stopped or held up: one tick at once, missed seconds not made up
        {99, 100, false},   // the clock set back waits until it reads one past the mark again
        {50, 100, false},
    };
    for (const Case& c : cases) EXPECT_EQ(TickDue(c.now, c.mark), c.due) << c.now << " " << c.mark;
}

TEST(MillisToNextSecond, RoundsUpToTheNextWholeMillisecondAndIsNeverZero) {
    struct Case {
        long nanos;
        int millis;
    };
    const Case cases[] = {
        {0, 1000}, {1, 1000}, {999999, 1000}, {1000000, 999}, {500000000, 500},
        {998999999, 2}, {999000000, 1}, {999000001, 1}, {999999999, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MillisToNextSecond(std::timespec{100, c.nanos}), c.millis) << c.nanos;
    }
}

TEST(MillisBeforeNextPass, NoWaitWhenTheSecondHasTurnedElseToTheNextSecond) {
    struct Case {
        std::timespec now;
        std::time_t mark;
        int millis;
    };
    const Case cases[] = {
        {{100, 999999999}, 100, 1},  // just before the turn: a wait that ends after it
        {{101, 0}, 100, 0},          // the second turned after the tick test: go round at once
        {{101, 400000000}, 100, 0},
        {{100, 250000000}, 100, 750},
        {{90, 250000000}, 100, 750},  // clock set back: look again at the next second
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MillisBeforeNextPass(c.now, c.mark), c.millis) << c.now.tv_sec << "." << c.now.tv_nsec;
    }
}

}  // namespace
