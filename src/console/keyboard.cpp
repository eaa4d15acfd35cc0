#include "console/keyboard.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>

#include "console/input_stream.h"
#include "console/signal_guards.h"
#include "console/terminal_mode.h"

namespace {

// One key from the stream for a dialog's wait, where no tick can be due: a byte, or a whole
// escape sequence read and reported as kEscape, waiting up to the escape time for each of its
// bytes. The byte after a sequence is left for the next read.
int ReadKey(InputStream& in) {
    const int first = in.Take();
    KeyScanState state = KeyScanState::Start;
    if (first == EOF || ScanKeyByte(state, static_cast<unsigned char>(first)) == KeyByte::Key)
        return first;
    while (InSequence(state)) {
        if (in.Held() == 0 && in.Fill(kEscapeTimeMillis) != Arrival::Bytes) break;
        const int next = in.Take();
        if (ScanKeyByte(state, static_cast<unsigned char>(next)) == KeyByte::After)
            in.GiveBack(next);
    }
    return kEscape;
}

std::timespec MonotonicNow() {
    std::timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

long NanosBetween(const std::timespec& from, const std::timespec& to) {
    return (to.tv_sec - from.tv_sec) * 1000000000L + (to.tv_nsec - from.tv_nsec);
}

std::timespec NanosAfter(const std::timespec& from, long nanos) {
    std::timespec at = from;
    at.tv_sec += nanos / 1000000000L;
    at.tv_nsec += nanos % 1000000000L;
    if (at.tv_nsec >= 1000000000L) {
        ++at.tv_sec;
        at.tv_nsec -= 1000000000L;
    }
    return at;
}

// Without a timer, a poll timeout rounded up to whole milliseconds, never 0.
int FallbackMillis(long nanos) { return static_cast<int>((nanos + 999999) / 1000000); }

}  // namespace

WaitTimer::WaitTimer() : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)) {}

WaitTimer::~WaitTimer() {
    if (fd_ >= 0) close(fd_);
}

bool WaitTimer::Set(long nanos) const {
    if (fd_ < 0) return false;
    if (nanos < 1) nanos = 1;
    itimerspec when{};
    when.it_value.tv_sec = nanos / 1000000000L;
    when.it_value.tv_nsec = nanos % 1000000000L;
    return timerfd_settime(fd_, 0, &when, nullptr) == 0;
}

int getch() {
    std::fflush(stdout);
    RawKeyModeForRead raw;
    return ReadKey(StandardInput());
}

std::optional<int> KeyReader::TakeKey() {
    std::fflush(stdout);
    RawKeyModeForRead raw;
    InputStream& in = StandardInput();
    in.DropPendingEnd();
    for (;;) {
        if (in.Held() == 0) {
            // Bytes that came while the loop was busy (a tick, its bells) count as in time.
            const Arrival arrival = in.Fill(0);
            if (arrival == Arrival::Nothing && InSequence(state_) &&
                NanosBetween(MonotonicNow(), deadline_) > 0) {
                return std::nullopt;  // the rest may still come
            }
            if (arrival != Arrival::Bytes) {
                if (!InSequence(state_)) return std::nullopt;
                state_ = KeyScanState::Start;  // cut short: what came of it is one key
                return kEscape;
            }
        }
        const int byte = in.Take();
        switch (ScanKeyByte(state_, static_cast<unsigned char>(byte))) {
            case KeyByte::Key: return byte;
            case KeyByte::Begins:
            case KeyByte::Continues:
                deadline_ = NanosAfter(MonotonicNow(), kEscapeTimeMillis * 1000000L);
                break;
            case KeyByte::Ends: return kEscape;
            case KeyByte::After: in.GiveBack(byte); return kEscape;
        }
    }
}

long KeyReader::NanosToDeadline() const {
    if (!InSequence(state_)) return -1;
    const long left = NanosBetween(MonotonicNow(), deadline_);
    return left > 0 ? left : 0;
}

KeyWait WaitForKey(const WaitTimer& timer, long timeoutNanos, std::span<WatchedFd> also) {
    std::fflush(stdout);
    RawKeyModeForRead raw;
    InputStream& in = StandardInput();
    in.DropPendingEnd();
    also = also.first(std::min(also.size(), kMostWatched));
    for (WatchedFd& w : also) w.looked = w.readable = false;
    // A byte the stream already holds (left by a typed line, or after a sequence) is a waiting
    // key; the descriptor knows nothing of it.
    if (in.Held() > 0) return KeyWait::Ready;
    // Setting the timer replaces any expiry an earlier wait left unread (the kernel counts the
    // expiries of a timer from its last setting), so an expiry is never read off.
    const bool timed = timer.Set(timeoutNanos);
    // Standard input, the redraw wake, the watched descriptors, and the timer last, where it is
    // left out when there is none.
    std::array<pollfd, 3 + kMostWatched> watched{};
    std::size_t count = 0;
    watched[count++] = {in.Fd(), POLLIN, 0};
    watched[count++] = {RedrawWakeFd(), POLLIN, 0};
    for (const WatchedFd& w : also) watched[count++] = {w.fd, POLLIN, 0};
    if (timed) watched[count++] = {timer.Fd(), POLLIN, 0};
    const int ready =
        poll(watched.data(), static_cast<nfds_t>(count), timed ? -1 : FallbackMillis(timeoutNanos));
    if (ready < 0) return KeyWait::TimedOut;  // a signal came: the loop sees what it asked for
    for (std::size_t i = 0; i < also.size(); ++i) {
        also[i].looked = true;
        also[i].readable = watched[2 + i].revents != 0;
    }
    if (ready == 0) return KeyWait::TimedOut;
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
