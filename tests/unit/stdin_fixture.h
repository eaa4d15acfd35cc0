// Puts a pipe or a pseudo-terminal on descriptor 0 for one test and gives the real standard
// input back afterwards; the program's input stream forgets what it held on both sides, so no
// byte or end passes from one test to the next.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>

#include "console/input_stream.h"
#include "terminal_settings.h"

namespace stdin_fixture {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The two kinds of standard input a test of the keys runs over, by name.
struct InputKind {
    const char* name;
    bool terminal;
};
inline void PrintTo(const InputKind& kind, std::ostream* out) { *out << kind.name; }
inline const InputKind kInputKinds[] = {{"Pipe", false}, {"Terminal", true}};
inline std::string InputKindName(const ::testing::TestParamInfo<InputKind>& info) {
    return info.param.name;
}

class StdinFixture {
protected:
    // Standard input of the kind for this test, the real one kept to give back.
    void UseInput(const InputKind& kind) {
        SetUpStdin();
        if (kind.terminal) {
            UseTerminal();
        } else {
            UsePipe();
        }
    }

    void SetUpStdin() {
        savedStdin_ = dup(STDIN_FILENO);
        ASSERT_GE(savedStdin_, 0);
    }

    void TearDownStdin() {
        dup2(savedStdin_, STDIN_FILENO);
        close(savedStdin_);
        StandardInput().Reset();
        if (writer_ >= 0) close(writer_);
        if (other_ >= 0) close(other_);
    }

    // Standard input reads from a pipe; writer_ is its other end.
    void UsePipe() {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        ASSERT_GE(dup2(ends[0], STDIN_FILENO), 0);
        close(ends[0]);
        writer_ = ends[1];
        isTerminal_ = false;
        StandardInput().Reset();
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
        StandardInput().Reset();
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

    // Waits until the terminal's local modes show canonical input and echo both off (raw key
    // mode), or both on (line mode).
    bool WaitForMode(bool raw) const {
        const auto start = Clock::now();
        while (SecondsSince(start) < 5) {
            termios now{};
            tcgetattr(writer_, &now);
            const tcflag_t modes = now.c_lflag & (ICANON | ECHO);
            if (raw ? modes == 0 : modes == (ICANON | ECHO)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    bool WaitForRawMode() const { return WaitForMode(true); }

    int savedStdin_ = -1;
    int writer_ = -1;
    int other_ = -1;
    bool isTerminal_ = false;
};

}  // namespace stdin_fixture
