// Single-key reads on standard input, from a pipe and from a pseudo-terminal: what kbhit sees
// is what getch returns next, a key of several bytes comes one byte per read, the end of input
// never waits, and every call gives back the terminal settings and file status flags it found.
#include <fcntl.h>
#include <pty.h>
#include <stdio_ext.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "console/keyboard.h"
#include "terminal_settings.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Puts a pipe or a pseudo-terminal on descriptor 0 for one test and gives the real standard
// input back afterwards. The stdin stream's buffer and marks are emptied on both sides, so no
// byte or end-of-file mark passes from one test to the next.
class StdinFixture : public ::testing::Test {
protected:
    void SetUp() override {
        savedStdin_ = dup(STDIN_FILENO);
        ASSERT_GE(savedStdin_, 0);
        ResetStream();
    }

    void TearDown() override {
        ResetStream();
        dup2(savedStdin_, STDIN_FILENO);
        close(savedStdin_);
        if (writer_ >= 0) close(writer_);
        if (other_ >= 0) close(other_);
    }

    static void ResetStream() {
        __fpurge(stdin);
        std::clearerr(stdin);
    }

    // Standard input reads from a pipe; writer_ is its other end.
    void UsePipe() {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        ASSERT_GE(dup2(ends[0], STDIN_FILENO), 0);
        close(ends[0]);
        writer_ = ends[1];
        isTerminal_ = false;
    }

    // Standard input is the slave side of a pseudo-terminal in its own line mode; writer_ is
    // the master, where the keys are typed and any echo would appear.
    void UseTerminal() {
        int master = -1;
        int slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        ASSERT_GE(dup2(slave, STDIN_FILENO), 0);
        other_ = slave;
        writer_ = master;
        isTerminal_ = true;
        termios settings{};
        ASSERT_EQ(tcgetattr(STDIN_FILENO, &settings), 0);
        ASSERT_NE(settings.c_lflag & ICANON, 0u);
        ASSERT_NE(settings.c_lflag & ECHO, 0u);
    }

    void Type(const std::string& bytes) const {
        ASSERT_EQ(write(writer_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    void EndInput() {
        close(writer_);
        writer_ = -1;
    }

    // Runs one call and checks that it left the settings and flags of standard input alone.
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

    int Kbhit() {
        return Checked([] { return kbhit(); });
    }
    int Getch() {
        return Checked([] { return getch(); });
    }
    KeyWait Wait(long timeoutMs) {
        return static_cast<KeyWait>(
            Checked([&] { return static_cast<int>(WaitForKey(timeoutMs * 1000000L)); }));
    }

    // Whatever the terminal has sent back to the master side (its echo), without waiting.
    std::string Echoed() const {
        std::string out;
        const int flags = fcntl(writer_, F_GETFL);
        fcntl(writer_, F_SETFL, flags | O_NONBLOCK);
        char buffer[256];
        ssize_t got = 0;
        while ((got = read(writer_, buffer, sizeof buffer)) > 0)
            out.append(buffer, static_cast<std::size_t>(got));
        fcntl(writer_, F_SETFL, flags);
        return out;
    }

    // Waits until the terminal shows the raw key mode of a call in progress.
    bool WaitForRawMode() const {
        const auto start = Clock::now();
        while (SecondsSince(start) < 5) {
            termios now{};
            tcgetattr(writer_, &now);
            if ((now.c_lflag & (ICANON | ECHO)) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    int savedStdin_ = -1;
    int writer_ = -1;
    int other_ = -1;
    bool isTerminal_ = false;
};

class KeyboardOnPipe : public StdinFixture {
protected:
    void SetUp() override {
        StdinFixture::SetUp();
        UsePipe();
    }
};

class KeyboardOnTerminal : public StdinFixture {
protected:
    void SetUp() override {
        StdinFixture::SetUp();
        UseTerminal();
    }
};

// The contract is the same on both kinds of input; each test runs it on one of them.
void SeenKeyIsTheNextOneRead(const std::function<int()>& kb, const std::function<int()>& gc) {
    EXPECT_EQ(kb(), 1);
    EXPECT_EQ(kb(), 1);  // looking does not take it
    EXPECT_EQ(gc(), 'a');
    EXPECT_EQ(kb(), 1);
    EXPECT_EQ(gc(), 'b');
}

TEST_F(KeyboardOnPipe, AKeySeenByKbhitIsTheNextOneGetchReturns) {
    Type("ab");
    SeenKeyIsTheNextOneRead([&] { return Kbhit(); }, [&] { return Getch(); });
}

TEST_F(KeyboardOnTerminal, AKeySeenByKbhitIsTheNextOneGetchReturns) {
    Type("ab");  // typed while no read is in progress: it waits in the terminal's input
    SeenKeyIsTheNextOneRead([&] { return Kbhit(); }, [&] { return Getch(); });
}

TEST_F(KeyboardOnPipe, AKeyOfSeveralBytesArrivesOneBytePerRead) {
    Type("\033[A");
    for (int expected : {0x1b, int{'['}, int{'A'}}) {
        EXPECT_EQ(Kbhit(), 1);
        EXPECT_EQ(Getch(), expected);
    }
    EXPECT_EQ(Kbhit(), 0);
}

TEST_F(KeyboardOnTerminal, AKeyOfSeveralBytesArrivesOneBytePerRead) {
    Type("\033[B");
    for (int expected : {0x1b, int{'['}, int{'B'}}) {
        EXPECT_EQ(Kbhit(), 1);
        EXPECT_EQ(Getch(), expected);
    }
    EXPECT_EQ(Kbhit(), 0);
}

TEST_F(KeyboardOnPipe, NothingWaitingGivesZeroAtOnceAndLaterKeysStillCome) {
    const auto start = Clock::now();
    EXPECT_EQ(Kbhit(), 0);
    EXPECT_EQ(Kbhit(), 0);
    EXPECT_LT(SecondsSince(start), 1.0);
    Type("x");
    EXPECT_EQ(Kbhit(), 1);
    EXPECT_EQ(Getch(), 'x');
}

TEST_F(KeyboardOnTerminal, NothingWaitingGivesZeroAtOnceAndLaterKeysStillCome) {
    const auto start = Clock::now();
    EXPECT_EQ(Kbhit(), 0);
    EXPECT_EQ(Kbhit(), 0);
    EXPECT_LT(SecondsSince(start), 1.0);
    Type("y");
    EXPECT_EQ(Kbhit(), 1);
    EXPECT_EQ(Getch(), 'y');
}

TEST_F(KeyboardOnPipe, EndOfInputGivesZeroAndEofWithoutWaiting) {
    Type("z");
    EndInput();
    EXPECT_EQ(Getch(), 'z');
    const auto start = Clock::now();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Kbhit(), 0);
        EXPECT_EQ(Getch(), EOF);
    }
    EXPECT_EQ(Wait(5000), KeyWait::EndOfInput);
    EXPECT_LT(SecondsSince(start), 1.0);
}

TEST_F(KeyboardOnTerminal, HangUpGivesZeroAndEofWithoutWaiting) {
    EndInput();  // the master closes: the terminal has hung up
    const auto start = Clock::now();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(kbhit(), 0);
        EXPECT_EQ(getch(), EOF);
    }
    EXPECT_EQ(WaitForKey(5000000000L), KeyWait::EndOfInput);
    EXPECT_LT(SecondsSince(start), 1.0);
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

TEST_F(KeyboardOnPipe, WaitForKeyCountsAByteHeldInTheStreamAsWaiting) {
    Type("hi");
    EXPECT_EQ(Getch(), 'h');  // the stream now holds 'i'; the pipe is empty
    const auto start = Clock::now();
    EXPECT_EQ(Wait(5000), KeyWait::Ready);
    EXPECT_LT(SecondsSince(start), 1.0);
    EXPECT_EQ(Getch(), 'i');
}

TEST_F(KeyboardOnTerminal, WaitForKeyCountsAKeyPushedBackByKbhitAsWaiting) {
    Type("p");
    EXPECT_EQ(Kbhit(), 1);
    const auto start = Clock::now();
    EXPECT_EQ(Wait(5000), KeyWait::Ready);
    EXPECT_LT(SecondsSince(start), 1.0);
    EXPECT_EQ(Getch(), 'p');
}

TEST_F(KeyboardOnTerminal, WaitForKeyTimesOutWhenNoKeyComes) {
    const auto start = Clock::now();
    EXPECT_EQ(Wait(50), KeyWait::TimedOut);
    EXPECT_GE(SecondsSince(start), 0.045);
    EXPECT_EQ(Kbhit(), 0);
}

}  // namespace
