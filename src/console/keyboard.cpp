#include "console/keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

namespace {

// What a signal handler must reach to undo a key read cut short: the settings the read found
// and the ones it applied. Written only by the one thread, outside the handler.
termios g_keptSettings{};
termios g_rawSettings{};
int g_keptFlags = 0;
volatile sig_atomic_t g_rawActive = 0;
volatile sig_atomic_t g_nonBlockActive = 0;

constexpr int kGuardedSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP};

// Holds the guarded signals back while a read gives back what it changed. Without it a stop
// that lands between the restore and the clearing of its mark would, on continuing, put raw
// mode back after the read has ended and leave it there.
class GuardedSignalsHeld {
public:
    GuardedSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int sig : kGuardedSignals) sigaddset(&held, sig);
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~GuardedSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    GuardedSignalsHeld(const GuardedSignalsHeld&) = delete;
    GuardedSignalsHeld& operator=(const GuardedSignalsHeld&) = delete;

private:
    sigset_t before_{};
};

// Raw key mode for the length of one call: the settings are read afresh and given back.
class RawKeyMode {
public:
    RawKeyMode() {
        isTerminal_ = tcgetattr(STDIN_FILENO, &kept_) == 0;
        if (!isTerminal_) return;
        termios raw = kept_;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        g_keptSettings = kept_;
        g_rawSettings = raw;
        g_rawActive = 1;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    ~RawKeyMode() {
        if (!isTerminal_) return;
        GuardedSignalsHeld held;
        tcsetattr(STDIN_FILENO, TCSANOW, &kept_);
        g_rawActive = 0;
    }
    RawKeyMode(const RawKeyMode&) = delete;
    RawKeyMode& operator=(const RawKeyMode&) = delete;

private:
    termios kept_{};
    bool isTerminal_ = false;
};

// O_NONBLOCK on standard input for the length of one test; the flags are given back.
class NonBlocking {
public:
    NonBlocking() {
        kept_ = fcntl(STDIN_FILENO, F_GETFL);
        if (kept_ == -1) return;
        g_keptFlags = kept_;
        g_nonBlockActive = 1;
        fcntl(STDIN_FILENO, F_SETFL, kept_ | O_NONBLOCK);
    }
    ~NonBlocking() {
        if (kept_ == -1) return;
        GuardedSignalsHeld held;
        fcntl(STDIN_FILENO, F_SETFL, kept_);
        g_nonBlockActive = 0;
    }
    NonBlocking(const NonBlocking&) = delete;
    NonBlocking& operator=(const NonBlocking&) = delete;

private:
    int kept_ = -1;
};

enum class Peek { Byte, Nothing, Ended };

// Reads one byte without waiting and pushes it back. A read that found nothing, or the end,
// leaves the stream's marks clear so that later reads see what arrives afterwards.
Peek PeekByte() {
    NonBlocking nonBlocking;
    errno = 0;
    int c = std::getc(stdin);
    if (c != EOF) {
        std::ungetc(c, stdin);
        return Peek::Byte;
    }
    bool ended =
        std::feof(stdin) != 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    std::clearerr(stdin);
    return ended ? Peek::Ended : Peek::Nothing;
}

KeyWait AsKeyWait(Peek seen) { return seen == Peek::Byte ? KeyWait::Ready : KeyWait::EndOfInput; }

// A one-shot timer that becomes readable when the wait is over; it lives for one wait.
class DeadlineTimer {
public:
    explicit DeadlineTimer(long nanos) : nanos_(nanos < 1 ? 1 : nanos) {
        fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
        if (fd_ < 0) return;
        itimerspec when{};
        when.it_value.tv_sec = nanos_ / 1000000000L;
        when.it_value.tv_nsec = nanos_ % 1000000000L;
        if (timerfd_settime(fd_, 0, &when, nullptr) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~DeadlineTimer() {
        if (fd_ >= 0) close(fd_);
    }
    DeadlineTimer(const DeadlineTimer&) = delete;
    DeadlineTimer& operator=(const DeadlineTimer&) = delete;

    [[nodiscard]] int Fd() const { return fd_; }
    // Without a timer, a poll timeout rounded up to whole milliseconds, never 0.
    [[nodiscard]] int FallbackMillis() const {
        return static_cast<int>((nanos_ + 999999) / 1000000);
    }

private:
    long nanos_;
    int fd_ = -1;
};

void InstallHandler(int sig, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, nullptr);
}

// Gives the terminal back what a cut-short read took, then lets the signal have its own effect.
// After a stop and continue the read goes on, so its mode is applied again.
void OnTerminalSignal(int sig) {
    const int savedErrno = errno;
    const bool raw = g_rawActive != 0;
    const bool nonBlock = g_nonBlockActive != 0;
    if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &g_keptSettings);
    if (nonBlock) fcntl(STDIN_FILENO, F_SETFL, g_keptFlags);

    InstallHandler(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);

    // Back from a stop.
    InstallHandler(sig, OnTerminalSignal);
    if (raw && g_rawActive != 0) tcsetattr(STDIN_FILENO, TCSANOW, &g_rawSettings);
    if (nonBlock && g_nonBlockActive != 0) fcntl(STDIN_FILENO, F_SETFL, g_keptFlags | O_NONBLOCK);
    errno = savedErrno;
}

}  // namespace

int getch() {
    std::fflush(stdout);
    RawKeyMode raw;
    return std::getc(stdin);
}

int kbhit() {
    std::fflush(stdout);
    RawKeyMode raw;
    return PeekByte() == Peek::Byte ? 1 : 0;
}

KeyWait WaitForKey(long timeoutNanos) {
    std::fflush(stdout);
    RawKeyMode raw;
    // A byte the stream already holds (pushed back, or left by a typed line) is a waiting key;
    // the descriptor knows nothing of it.
    if (Peek seen = PeekByte(); seen != Peek::Nothing) return AsKeyWait(seen);
    DeadlineTimer deadline(timeoutNanos);
    pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {deadline.Fd(), POLLIN, 0}};
    const int count = deadline.Fd() >= 0 ? 2 : 1;
    const int ready = poll(watched, static_cast<nfds_t>(count),
                           deadline.Fd() >= 0 ? -1 : deadline.FallbackMillis());
    if (ready <= 0 || watched[0].revents == 0) return KeyWait::TimedOut;
    if (Peek seen = PeekByte(); seen != Peek::Nothing) return AsKeyWait(seen);
    // Readable yet nothing to read: a hung-up descriptor reports itself this way too.
    if ((watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return KeyWait::EndOfInput;
    return KeyWait::TimedOut;
}

void SleepNanos(long timeoutNanos) {
    std::fflush(stdout);
    timespec pause{timeoutNanos / 1000000000L, timeoutNanos % 1000000000L};
    nanosleep(&pause, nullptr);
}

void InstallTerminalGuards() {
    for (int sig : kGuardedSignals) InstallHandler(sig, OnTerminalSignal);
}
