#include "console/terminal_mode.h"

#include <unistd.h>

#include <csignal>
#include <initializer_list>

namespace {

enum Mode : int { kUntouched = 0, kRaw = 1, kLine = 2 };

// What a signal handler must reach: the two sets of settings and the one in force. Written by
// the one thread with the signals held back, read by the handlers.
termios g_ownSettings{};
termios g_rawSettings{};
volatile sig_atomic_t g_mode = kUntouched;
volatile sig_atomic_t g_held = 0;  // the program holds the terminal from start to exit

// Holds back every signal that a handler could act on while the mode changes: a stop that
// landed between the change and its mark would, on continuing, put back the wrong mode. The
// faults a bug raises are left alone, so that they still end the program at once.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigfillset(&held);
        for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS})
            sigdelset(&held, fault);
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_{};
};

void Apply(const termios& settings) { tcsetattr(STDIN_FILENO, TCSANOW, &settings); }

}  // namespace

termios RawKeyModeOf(const termios& own) {
    termios raw = own;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

void TakeTerminal() {
    termios own{};
    if (tcgetattr(STDIN_FILENO, &own) != 0) return;
    SignalsHeld held;
    g_ownSettings = own;
    g_rawSettings = RawKeyModeOf(own);
    g_held = 1;
    g_mode = kRaw;
    Apply(g_rawSettings);
}

std::optional<termios> OwnSettings() {
    if (g_held != 0) return g_ownSettings;
    termios now{};
    if (tcgetattr(STDIN_FILENO, &now) != 0) return std::nullopt;
    return now;
}

void GiveTerminalBack() {
    if (g_held == 0) return;
    SignalsHeld held;
    Apply(g_ownSettings);
    g_mode = kUntouched;
    g_held = 0;
}

LineMode::LineMode() {
    if (g_held == 0) return;
    SignalsHeld held;
    g_mode = kLine;
    Apply(g_ownSettings);
    switched_ = true;
}

LineMode::~LineMode() {
    if (!switched_) return;
    SignalsHeld held;
    g_mode = kRaw;
    Apply(g_rawSettings);
}

RawKeyModeForRead::RawKeyModeForRead() {
    if (g_held != 0 || tcgetattr(STDIN_FILENO, &found_) != 0) return;
    SignalsHeld held;
    g_ownSettings = found_;
    g_rawSettings = RawKeyModeOf(found_);
    g_mode = kRaw;
    Apply(g_rawSettings);
    applied_ = true;
}

RawKeyModeForRead::~RawKeyModeForRead() {
    if (!applied_) return;
    SignalsHeld held;
    Apply(found_);
    g_mode = kUntouched;
}

void OwnSettingsFromSignal() {
    if (g_mode != kUntouched) Apply(g_ownSettings);
}

void ModeAgainFromSignal() {
    if (g_mode == kRaw) Apply(g_rawSettings);
    if (g_mode == kLine) Apply(g_ownSettings);
}
