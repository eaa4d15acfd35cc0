// The terminal's modes over the program's life, on a pseudo-terminal: raw key mode changes
// only canonical input, echo, output flow control and the read's byte count and timer; a typed
// entry's line mode is the terminal's own; giving the terminal back restores it exactly. A
// typed entry's line edits and shows what the terminal did not, and leaves the rest for the
// keys.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "console/terminal_mode.h"
#include "console/typed_line.h"
#include "stdin_fixture.h"

namespace {

class TerminalModeTest : public stdin_fixture::StdinFixture, public ::testing::Test {
protected:
    void SetUp() override {
        SetUpStdin();
        UseTerminal();
        tcgetattr(STDIN_FILENO, &own_);
    }
    void TearDown() override {
        GiveTerminalBack();
        TearDownStdin();
    }
    termios Now() const {
        termios now{};
        tcgetattr(STDIN_FILENO, &now);
        return now;
    }
    termios own_{};
};

TEST_F(TerminalModeTest, RawKeyModeChangesOnlyWhatAKeyReadNeeds) {
    termios expected = own_;
    expected.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    expected.c_iflag &= ~static_cast<tcflag_t>(IXON);
    expected.c_cc[VMIN] = 1;
    expected.c_cc[VTIME] = 0;
    EXPECT_TRUE(SameSettings(RawKeyModeOf(own_), expected));
    EXPECT_NE(own_.c_lflag & ISIG, 0u) << "the interrupt and suspend keys keep working";

    // A terminal left with a minimum byte count of 0 still waits for a byte in raw key mode.
    termios minZero = own_;
    minZero.c_cc[VMIN] = 0;
    EXPECT_EQ(RawKeyModeOf(minZero).c_cc[VMIN], 1);
}

TEST_F(TerminalModeTest, TheProgramHoldsRawKeyModeAndALineModeEntryGetsTheTerminalsOwn) {
    TakeTerminal();
    EXPECT_TRUE(SameSettings(Now(), RawKeyModeOf(own_)));
    {
        LineMode entry;
        EXPECT_TRUE(SameSettings(Now(), own_));
    }
    EXPECT_TRUE(SameSettings(Now(), RawKeyModeOf(own_)));
    GiveTerminalBack();
    EXPECT_TRUE(SameSettings(Now(), own_));
}

TEST(LineModeEcho, ShowsBytesAsTheTerminalsLineModeEchoesThem) {
    EXPECT_EQ(LineModeEcho("1500\n"), "1500\n");
    EXPECT_EQ(LineModeEcho("\x01\x1b\x7f\t"), "^A^[^?\t");
    EXPECT_EQ(LineModeEcho("한글"), "한글");
}

// Typed ahead during raw key mode: the line is shown by the program, up to its line end, and
// what follows is left unechoed for the key reads.
TEST_F(TerminalModeTest, ALineTypedAheadIsShownUpToItsEndAndTheRestIsLeft) {
    TakeTerminal();
    Type("1500\nE");
    const TypedLine line = ReadTypedLine(StandardInput(), LineEditKeysOf(own_));
    std::fflush(stdout);
    EXPECT_EQ(line.text, "1500");
    EXPECT_FALSE(line.endedEarly);
    EXPECT_EQ(Echoed(), "") << "the terminal echoed nothing";
    EXPECT_EQ(StandardInput().HeldBytes(), "1500\nE");
    EXPECT_TRUE(SameSettings(Now(), RawKeyModeOf(own_)));
}

// Typed ahead with the terminal's own erase, kill and word-erase keys: the line the parser
// reads is the edited one, and the bytes after its end are left as they came, for the keys.
TEST_F(TerminalModeTest, ALineTypedAheadIsEditedWithTheTerminalsOwnKeys) {
    TakeTerminal();
    const std::string erase(1, static_cast<char>(own_.c_cc[VERASE]));
    const std::string kill(1, static_cast<char>(own_.c_cc[VKILL]));
    const std::string wordErase(1, static_cast<char>(own_.c_cc[VWERASE]));
    Type("15" + erase + "3 99" + wordErase + kill + "13\nx" + erase);
    const TypedLine line = ReadTypedLine(StandardInput(), LineEditKeysOf(own_));
    EXPECT_EQ(line.text, "13");
    EXPECT_EQ(StandardInput().HeldBytes(), "13\nx" + erase);
    EXPECT_EQ(Echoed(), "") << "the terminal echoed nothing";
}

// Part of the line typed ahead, the rest typed in line mode: the terminal echoes only the rest.
TEST_F(TerminalModeTest, TheRestOfALineTypedAheadIsReadInLineMode) {
    TakeTerminal();
    Type("15");
    std::thread typist([&] {
        if (WaitForMode(false)) Type("00\n");
    });
    const TypedLine line = ReadTypedLine(StandardInput(), LineEditKeysOf(own_));
    typist.join();
    EXPECT_EQ(line.text, "1500");
    EXPECT_FALSE(line.endedEarly);
    EXPECT_EQ(Echoed(), "00\r\n");
    EXPECT_TRUE(SameSettings(Now(), RawKeyModeOf(own_)));
}

// The end-of-file key after some digits sends them without a line end: the entry has ended.
TEST_F(TerminalModeTest, TheEndOfFileKeyAfterDigitsEndsTheLine) {
    TakeTerminal();
    std::thread typist([&] {
        if (WaitForMode(false)) Type("600\x04");
    });
    const TypedLine line = ReadTypedLine(StandardInput(), LineEditKeysOf(own_));
    typist.join();
    EXPECT_EQ(line.text, "600");
    EXPECT_TRUE(line.endedEarly);
    EXPECT_TRUE(StandardInput().EndPending());
}

// A terminal an earlier program left non-blocking (the flag belongs to the open terminal, which
// the shell and its jobs share): the line is still waited for without a read after read at a
// whole core, and taken when it comes.
TEST_F(TerminalModeTest, ALineOnATerminalLeftNonBlockingIsWaitedForWithoutSpinning) {
    ASSERT_EQ(fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK), 0);
    TakeTerminal();
    std::thread typist([&] {
        if (!WaitForMode(false)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Type("600\n");
    });
    const auto cpu = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    };
    const double before = cpu();
    const TypedLine line = ReadTypedLine(StandardInput(), LineEditKeysOf(own_));
    const double spent = cpu() - before;
    typist.join();
    EXPECT_EQ(line.text, "600");
    EXPECT_FALSE(line.endedEarly);
    // A wait costs next to nothing; reads one after another would cost most of the 0.3 s.
    EXPECT_LT(spent, 0.1) << "seconds of processor time while the line was awaited";
}

}  // namespace
