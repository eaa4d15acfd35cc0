// The main loop's input between its passes, from a pipe and from a pseudo-terminal: a wait ends
// only past the turn of the second or when something comes, a watched descriptor ends it and is
// marked readable but left unread, a key typed after a wait that found none is taken after the
// next wait, and once input has ended no key is taken and the wait still sleeps to the turn.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstddef>
#include <ctime>
#include <optional>
#include <ostream>
#include <span>

#include "console/clock.h"
#include "console/keyboard.h"
#include "console/loop_input.h"
#include "stdin_fixture.h"

namespace {

using stdin_fixture::InputKindName;
using stdin_fixture::kInputKinds;

// A pipe whose read end a wait watches beside standard input.
class WatchedPipe {
public:
    WatchedPipe() {
        int ends[2] = {-1, -1};
        EXPECT_EQ(pipe(ends), 0);
        reader_ = ends[0];
        writer_ = ends[1];
        watched.fd = reader_;
    }
    ~WatchedPipe() {
        if (reader_ >= 0) close(reader_);
        if (writer_ >= 0) close(writer_);
    }
    WatchedPipe(const WatchedPipe&) = delete;
    WatchedPipe& operator=(const WatchedPipe&) = delete;

    void Put(char byte) const { EXPECT_EQ(write(writer_, &byte, 1), 1); }
    // The byte that was put, read off; -1 when none was there.
    [[nodiscard]] int Take() const {
        char byte = 0;
        return read(reader_, &byte, 1) == 1 ? static_cast<unsigned char>(byte) : -1;
    }

    WatchedFd watched;

private:
    int reader_ = -1;
    int writer_ = -1;
};

// The kind of standard input a test runs on.
class LoopInputTest : public stdin_fixture::StdinFixture,
                      public ::testing::TestWithParam<stdin_fixture::InputKind> {
protected:
    void SetUp() override { UseInput(GetParam()); }
    void TearDown() override { TearDownStdin(); }

    // A wait of the loop with the tick mark at the current second, as after a tick.
    void WaitAfterTick(std::span<WatchedFd> also = {}) {
        mark_ = ClockNow().tv_sec;
        input_.Wait(mark_, also);
    }
    // The wait ended past the turn of the second: the next pass ticks.
    [[nodiscard]] bool PastTheTurn() const { return TickDue(ClockNow().tv_sec, mark_); }
    // Waits until the wait marks also[which] readable, at most three times: a second that turns
    // between the test's clock reading and the wait's own makes that wait none.
    bool WaitUntilMarked(std::span<WatchedFd> also, std::size_t which) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            WaitAfterTick(also);
            if (also[which].readable) return true;
        }
        return false;
    }

    LoopInput input_;
    std::time_t mark_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Input, LoopInputTest, ::testing::ValuesIn(kInputKinds), InputKindName);

TEST_P(LoopInputTest, AWaitWithNothingComingEndsOnlyPastTheTurnOfTheSecond) {
    WatchedPipe quiet;
    WaitAfterTick({&quiet.watched, 1});
    EXPECT_TRUE(PastTheTurn()) << "the wait ended before the second turned";
    EXPECT_FALSE(quiet.watched.readable);
    EXPECT_EQ(input_.TakeKey(), std::nullopt);
}

TEST_P(LoopInputTest, AReadableWatchedDescriptorEndsTheWaitAndIsLeftUnread) {
    WatchedPipe quiet;
    WatchedPipe woken;
    woken.Put('i');
    std::array<WatchedFd, 2> also = {quiet.watched, woken.watched};
    ASSERT_TRUE(WaitUntilMarked(also, 1));
    EXPECT_FALSE(also[0].readable);
    EXPECT_EQ(woken.Take(), 'i') << "the wait read the watched descriptor";
    EXPECT_EQ(input_.TakeKey(), std::nullopt);
}

// A key that comes after a wait that found none is found by the next wait at once, which
// leaves it to the key read after it.
TEST_P(LoopInputTest, AKeyTypedAfterAWaitWithNoKeyIsTakenAfterTheNextWait) {
    WatchedPipe woken;
    woken.Put('i');
    ASSERT_TRUE(WaitUntilMarked({&woken.watched, 1}, 0));  // a wait that ends with no key
    EXPECT_EQ(woken.Take(), 'i');
    Type("v");
    EXPECT_EQ(input_.TakeKey(), std::nullopt) << "the pass after a wait with no key looks";
    WaitAfterTick({&woken.watched, 1});
    EXPECT_FALSE(woken.watched.readable);
    EXPECT_EQ(input_.TakeKey(), 'v');
    EXPECT_EQ(input_.TakeKey(), std::nullopt);
}

TEST_P(LoopInputTest, OnceInputHasEndedNoKeyIsTakenAndTheWaitSleepsToTheTurn) {
    if (GetParam().terminal) {
        EndInput();  // the master closes: the terminal has hung up
    } else {
        Type("e");
        EndInput();
        EXPECT_EQ(input_.TakeKey(), 'e') << "a key before the end is still taken";
    }
    WaitAfterTick();  // finds the end
    WatchedPipe stale;
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(input_.TakeKey(), std::nullopt);
        stale.watched.readable = true;
        WaitAfterTick({&stale.watched, 1});
        EXPECT_TRUE(PastTheTurn()) << "pass " << pass << ": the wait after the end spun";
        EXPECT_FALSE(stale.watched.readable) << "pass " << pass;
    }
}

}  // namespace
