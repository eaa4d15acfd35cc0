#include "console/keyboard.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "console/input_stream.h"
#include "console/signal_guards.h"
#include "console/terminal_mode.h"

namespace {

// How long the rest of an escape sequence may take to come once its first bytes are in. A
// terminal sends a sequence whole, so this only bounds a sequence cut short; it is a poll
// timeout, which a sped-up test clock shortens with the rest.
constexpr int kSequenceWaitMillis = 25;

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

// One key from the stream: a byte, or a whole escape sequence read and reported as kEscape.
// The byte after a sequence is left for the next read.
int ReadKey(InputStream& in) {
    const int first = in.Take();
    KeyScanState state = KeyScanState::Start;
    if (first == EOF || ScanKeyByte(state, static_cast<unsigned char>(first)) == KeyByte::Key)
        return first;
    while (InSequence(state)) {
        if (in.Held() == 0 && in.Fill(kSequenceWaitMillis) != Arrival::Bytes) break;
        const int next = in.Take();
        if (ScanKeyByte(state, static_cast<unsigned char>(next)) == KeyByte::After)
            in.GiveBack(next);
    }
    return kEscape;
}

}  // namespace

int getch() {
    std::fflush(stdout);
    RawKeyModeForRead raw;
    return ReadKey(StandardInput());
}

int kbhit() {
    std::fflush(stdout);
    RawKeyModeForRead raw;
    InputStream& in = StandardInput();
    in.DropPendingEnd();
    if (in.Held() > 0) return 1;
    return in.Fill(0) == Arrival::Bytes ? 1 : 0;
}

KeyWait WaitForKey(long timeoutNanos) {
    std::fflush(stdout);
    RawKeyModeForRead raw;
    InputStream& in = StandardInput();
    in.DropPendingEnd();
    // A byte the stream already holds (left by a typed line, or after a sequence) is a waiting
    // key; the descriptor knows nothing of it.
    if (in.Held() > 0) return KeyWait::Ready;
    DeadlineTimer deadline(timeoutNanos);
    pollfd watched[3] = {
        {in.Fd(), POLLIN, 0}, {RedrawWakeFd(), POLLIN, 0}, {deadline.Fd(), POLLIN, 0}};
    const int count = deadline.Fd() >= 0 ? 3 : 2;
    const int ready = poll(watched, static_cast<nfds_t>(count),
                           deadline.Fd() >= 0 ? -1 : deadline.FallbackMillis());
    if (ready <= 0) return KeyWait::TimedOut;  // a signal came: the loop sees what it asked for
    if (watched[1].revents != 0) DrainRedrawWake();
    if (watched[0].revents == 0) return KeyWait::TimedOut;
    switch (in.Fill(0)) {
        case Arrival::Bytes: return KeyWait::Ready;
        case Arrival::Ended: return KeyWait::EndOfInput;
        case Arrival::Nothing: break;
    }
    return KeyWait::TimedOut;
}

void SleepNanos(long timeoutNanos) {
    std::fflush(stdout);
    timespec pause{timeoutNanos / 1000000000L, timeoutNanos % 1000000000L};
    nanosleep(&pause, nullptr);
}
