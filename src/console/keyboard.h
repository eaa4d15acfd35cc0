// Single keys from standard input, never echoed: the program holds the terminal in raw key
// mode (a read outside its run takes that mode for the length of the read). An escape
// sequence, such as an arrow key or Alt with a key sends, is one key. Also the loop's reader
// of keys, which never waits, and its wait for a key.
#pragma once

#include <cstddef>
#include <ctime>
#include <optional>
#include <span>

#include "console/key_sequence.h"

// The key that asks for the whole screen to be drawn again (form feed, Ctrl-L).
inline constexpr int kRedrawKey = 0x0c;

// The next key, waiting for it: a byte of standard input, or kEscape for a whole escape
// sequence, which no table holds; each byte of a sequence may take up to the escape time to
// come. EOF at the end of input. For the dialogs, where no tick can be due.
int getch();

// The main loop's keys. A key is taken only from bytes that have come: the loop never waits
// inside a key for the rest of an escape sequence, since a tick may fall due meanwhile. A
// sequence begun stays pending from pass to pass until its rest comes or the escape time
// after its last byte is up; the loop's wait ends at that deadline or the next second,
// whichever is first.
class KeyReader {
public:
    // The next whole key without waiting: a byte, or kEscape for a sequence (whole, or cut
    // short by the escape time or the end of input); nullopt when none is complete yet.
    std::optional<int> TakeKey();
    // Nanoseconds until a pending sequence's time is up (0 once it is); -1 when none pends.
    [[nodiscard]] long NanosToDeadline() const;

private:
    KeyScanState state_ = KeyScanState::Start;
    std::timespec deadline_{};  // on CLOCK_MONOTONIC: a clock set back must not hold a key
};

enum class KeyWait { Ready, TimedOut, EndOfInput };

// What a wait found of a descriptor it watched beside the keys.
// The one-shot timer the key wait sleeps on. The main loop keeps one for its whole life and
// sets it again at every wait: making and closing a timer at every wait costs more than all
// the rest of an idle second.
class WaitTimer {
public:
    WaitTimer();
    ~WaitTimer();
    WaitTimer(const WaitTimer&) = delete;
    WaitTimer& operator=(const WaitTimer&) = delete;

    // Sets the timer to go off once after `nanos` (at least one); false without a timer. The
    // timer's state is the kernel's, so neither changes the object itself.
    [[nodiscard]] bool Set(long nanos) const;
    [[nodiscard]] int Fd() const { return fd_; }

private:
    int fd_ = -1;
};

// A descriptor the key wait watches beside standard input, whether the last wait looked at it
// (it ended before it polled when a key was held already or a signal came) and whether it found
// it readable. The wait only looks: whoever keeps the descriptor reads it.
struct WatchedFd {
    int fd = -1;
    bool looked = false;
    bool readable = false;
};

// The most descriptors a wait watches beside standard input, the redraw wake and its timer; the
// poll set is a fixed array, so a wait allocates nothing.
inline constexpr std::size_t kMostWatched = 4;

// Waits up to timeoutNanos for a key; a byte already held in the stream is ready at once and
// stays for the next reader. A signal that asks for a redraw ends the wait early (TimedOut), as
// does a readable descriptor of `also` (the first kMostWatched of them are watched), which the
// wait marks readable. EndOfInput only at a real end: a pipe or file at its end, a terminal hung
// up. The deadline is kept to the microsecond: a plain poll timeout may end a millisecond or
// more late (the kernel allows it a slack of a thousandth of the wait), and the tick would be
// late.
KeyWait WaitForKey(const WaitTimer& timer, long timeoutNanos, std::span<WatchedFd> also = {});

// Sleeps for timeoutNanos without looking at standard input (used once input has ended).
void SleepNanos(long timeoutNanos);
