// Single-key reads on standard input, from a pipe and from a pseudo-terminal: a key the loop's
// wait sees is what getch returns next, an escape sequence is one key, the end of input never
// waits, and every call gives back the terminal settings and file status flags it found.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "console/keyboard.h"
#include "stdin_fixture.h"

namespace {

using stdin_fixture::InputKindName;
using stdin_fixture::kInputKinds;

using stdin_fixture::Clock;
using stdin_fixture::SecondsSince;

// Runs one call and checks that it left the settings and flags of standard input alone.
class KeyboardFixture : public stdin_fixture::StdinFixture {
protected:
    int Checked(const std::function<int()>& call) {
        const int flagsBefore = fcntl(STDIN_FILENO, F_GETFL);
        termios before{};
        if (isTerminal_) tcgetattr(STDIN_FILENO, &before);
        const int result = call();
        EXPECT_EQ(fcntl(STDIN_FILENO, F_GETFL), flagsBefore);
        if (isTerminal_) {
            termios after{};
            tcgetattr(STDIN_FILENO, &after);
            EXPECT_TRUE(SameSettings(before, after)) << "terminal settings changed";
        }
        return result;
    }

    int Getch() {
        return Checked([] { return getch(); });
    }
    KeyWait Wait(long timeoutMs) {
        return static_cast<KeyWait>(Checked(
            [&] { return static_cast<int>(WaitForKey(waitTimer_, timeoutMs * 1000000L)); }));
    }

    WaitTimer waitTimer_;
};

// The kind of standard input a test of the shared contract runs on.
class KeyboardTest : public KeyboardFixture,
                     public ::testing::TestWithParam<stdin_fixture::InputKind> {
protected:
    void SetUp() override { UseInput(GetParam()); }
    void TearDown() override { TearDownStdin(); }
};

INSTANTIATE_TEST_SUITE_P(Input, KeyboardTest, ::testing::ValuesIn(kInputKinds), InputKindName);

class KeyboardOnTerminal : public KeyboardFixture, public ::testing::Test {
protected:
    void SetUp() override {
        SetUpStdin();
        UseTerminal();
    }
    void TearDown() override { TearDownStdin(); }
};

class KeyboardOnPipe : public KeyboardFixture, public ::testing::Test {
protected:
    void SetUp() override {
        SetUpStdin();
        UsePipe();
    }
    void TearDown() override { TearDownStdin(); }
};

// A key typed on a terminal while no read is in progress waits in the terminal's input.
// The wait ends at once on a key that is there.
TEST_P(KeyboardTest, AKeySeenByTheWaitIsTheNextOneGetchReturns) {
    Type("ab");
    const auto start = Clock::now();
    EXPECT_EQ(Wait(5000), KeyWait::Ready);
    EXPECT_EQ(Wait(5000), KeyWait::Ready);  // looking does not take it
    EXPECT_EQ(Getch(), 'a');
    EXPECT_EQ(Wait(5000), KeyWait::Ready);
    EXPECT_EQ(Getch(), 'b');
    EXPECT_LT(SecondsSince(start), 1.0);
}

// An arrow key is one key, read whole and taken by no table; the key after it counts.
TEST_P(KeyboardTest, AnEscapeSequenceIsOneKeyAndTheKeyAfterItCounts) {
    Type("\033[Ax\033OPy\033[1;5Cz");
    for (int expected : {kEscape, int{'x'}, kEscape, int{'y'}, kEscape, int{'z'}}) {
        EXPECT_EQ(Wait(5000), KeyWait::Ready);
        EXPECT_EQ(Getch(), expected);
    }
    EXPECT_EQ(Wait(0), KeyWait::TimedOut);
}

TEST_P(KeyboardTest, NothingWaitingEndsAWaitOfNoTimeAtOnceAndLaterKeysStillCome) {
    const auto start = Clock::now();
    EXPECT_EQ(Wait(0), KeyWait::TimedOut);
    EXPECT_EQ(Wait(0), KeyWait::TimedOut);
    EXPECT_LT(SecondsSince(start), 1.0);
    Type("y");
    EXPECT_EQ(Wait(5000), KeyWait::Ready);
    EXPECT_EQ(Getch(), 'y');
}

// The end of a pipe, or a terminal that hangs up.
TEST_P(KeyboardTest, EndOfInputEndsEveryWaitAndGivesEofWithoutWaiting) {
    if (!GetParam().terminal) {
        Type("z");
        EndInput();
        EXPECT_EQ(Getch(), 'z');
    } else {
        EndInput();  // the master closes: the terminal has hung up
    }
    const auto start = Clock::now();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Wait(5000), KeyWait::EndOfInput);
        EXPECT_EQ(Getch(), EOF);
    }
    EXPECT_EQ(Wait(5000), KeyWait::EndOfInput);
    EXPECT_LT(SecondsSince(start), 1.0);
}

TEST_P(KeyboardTest, WaitForKeyCountsAByteHeldInTheStreamAsWaiting) {
    Type("hi");
    EXPECT_EQ(Getch(), 'h');  // the stream now holds 'i'; the descriptor is empty
    const auto start = Clock::now();
    EXPECT_EQ(Wait(5000), KeyWait::Ready);
    EXPECT_LT(SecondsSince(start), 1.0);
    EXPECT_EQ(Getch(), 'i');
}

// The loop's reader never waits inside a key: a sequence whose rest has not come is pending,
// with a deadline no later than the escape time, and the bytes that come later finish it.
TEST_P(KeyboardTest, TheLoopsReaderKeepsASequenceCutShortPendingUntilItsRestComes) {
    KeyReader reader;
    EXPECT_EQ(reader.NanosToDeadline(), -1);
    Type("\033");
    const auto start = Clock::now();
    EXPECT_EQ(reader.TakeKey(), std::nullopt);
    EXPECT_LT(SecondsSince(start), 0.1) << "the reader waited";
    const long left = reader.NanosToDeadline();
    EXPECT_GT(left, 0);
    EXPECT_LE(left, kEscapeTimeMillis * 1000000L);
    Type("[");
    EXPECT_EQ(reader.TakeKey(), std::nullopt);
    Type("Cc");
    EXPECT_EQ(reader.TakeKey(), kEscape) << "ESC [ C is one key";
    EXPECT_EQ(reader.NanosToDeadline(), -1);
    EXPECT_EQ(reader.TakeKey(), 'c');
    EXPECT_EQ(reader.TakeKey(), std::nullopt);
}

TEST_P(KeyboardTest, TheLoopsReaderTakesAltWithAKeyAsOneKey) {
    KeyReader reader;
    Type("\033ee\033\n");
    EXPECT_EQ(reader.TakeKey(), kEscape);
    EXPECT_EQ(reader.TakeKey(), 'e');
    EXPECT_EQ(reader.TakeKey(), kEscape) << "ESC alone before a line end";
    EXPECT_EQ(reader.TakeKey(), '\n');
}

// The end of input cuts a pending sequence at once: no rest can come.
TEST_F(KeyboardOnPipe, TheEndOfInputCutsAPendingSequenceShort) {
    KeyReader reader;
    Type("\033[1;");
    EXPECT_EQ(reader.TakeKey(), std::nullopt);
    EndInput();
    EXPECT_EQ(reader.TakeKey(), kEscape);
    EXPECT_EQ(reader.NanosToDeadline(), -1);
    EXPECT_EQ(reader.TakeKey(), std::nullopt);
}

TEST_F(KeyboardOnTerminal, GetchReadsInRawKeyModeWithoutEcho) {
    std::thread typist([&] {
        if (WaitForRawMode()) Type("k");
    });
    const int key = Getch();
    typist.join();
    EXPECT_EQ(key, 'k');
    EXPECT_EQ(Echoed(), "");
}

// An escape sequence whose first bytes have come waits a moment for its rest, and no longer.
TEST_F(KeyboardOnTerminal, ASequenceCutShortIsOneKeyAndTheNextKeyStillCounts) {
    std::thread typist([&] {
        if (WaitForRawMode()) Type("\033[1;");
    });
    EXPECT_EQ(Getch(), kEscape);
    typist.join();
    Type("D");
    EXPECT_EQ(Getch(), 'D');
}

TEST_F(KeyboardOnTerminal, WaitForKeyWakesOnOneKeyWithoutEchoAndLeavesItToBeRead) {
    std::thread typist([&] {
        if (WaitForRawMode()) Type("w");
    });
    const auto start = Clock::now();
    const KeyWait result = Wait(10000);
    typist.join();
    EXPECT_EQ(result, KeyWait::Ready);
    EXPECT_LT(SecondsSince(start), 5.0);
    EXPECT_EQ(Echoed(), "");
    EXPECT_EQ(Getch(), 'w');
}

TEST_F(KeyboardOnTerminal, WaitForKeyTimesOutWhenNoKeyComes) {
    const auto start = Clock::now();
    EXPECT_EQ(Wait(50), KeyWait::TimedOut);
    EXPECT_GE(SecondsSince(start), 0.045);
    EXPECT_EQ(Wait(0), KeyWait::TimedOut);
}

}  // namespace
