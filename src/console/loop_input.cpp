#include "console/loop_input.h"

#include <algorithm>

#include "console/clock.h"
#include "console/input_stream.h"
#include "console/terminal_mode.h"

std::optional<int> LoopInput::TakeKey() {
    if (last_.inputEnded) return std::nullopt;
    // A wait that ended with no key saw nothing on standard input: a key that came since makes
    // the next wait return at once, so looking now would cost a poll of every waiting second.
    const bool look = !last_.noKey || keys_.NanosToDeadline() >= 0 || StandardInput().Held() > 0;
    last_.noKey = false;
    if (!look) return std::nullopt;
    return keys_.TakeKey();
}

void LoopInput::Wait(std::time_t tickMark, std::span<WatchedFd> also) {
    // None is looked at or readable that this wait did not see.
    for (WatchedFd& w : also) w.looked = w.readable = false;
    // Until the next change of the clock's second, or sooner, when a pending escape sequence's
    // time is up; no wait when a tick is due now (the second turned during this pass).
    long nanos = NanosBeforeNextPass(ClockNow(), tickMark);
    if (nanos == 0) return;
    const long toEscape = keys_.NanosToDeadline();
    if (toEscape >= 0 && toEscape < nanos) nanos = std::max(toEscape, 1L);
    if (last_.inputEnded) {
        SleepNanos(nanos);
        return;
    }
    const KeyWait waited = WaitForKey(timer_, nanos, also);
    last_.noKey = waited == KeyWait::TimedOut;
    if (waited == KeyWait::EndOfInput) {
        last_.inputEnded = true;
        GiveTerminalBack();
    }
}
