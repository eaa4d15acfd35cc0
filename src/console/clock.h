// The loop's one clock. The tick test's second and the key wait's deadline both come from
// CLOCK_REALTIME: glibc's time() follows a coarser clock, and mixing the two wakes the loop early.
#pragma once

#include <ctime>

// The calendar clock now, to the nanosecond.
std::timespec ClockNow();

// A tick is due once the clock's whole second differs from the mark, forward or back; never
// twice in one second of the clock, since the tick sets the mark to the second it ends in.
bool TickDue(std::time_t nowSeconds, std::time_t tickMark);

// Nanoseconds from now to a little past the next change of the clock's second; never 0.
long NanosToNextSecond(const std::timespec& now);

// How long the loop may wait for a key before its next pass: 0 when a tick is already due,
// else to the next change of the second. One clock reading decides both, so a second that
// turns between the tick test and the wait cannot cost a whole second's sleep and a tick.
long NanosBeforeNextPass(const std::timespec& now, std::time_t tickMark);

// The broken-down local time of a calendar second.
std::tm LocalTime(std::time_t seconds);

// Sleeps the whole pause, by the monotonic clock, which no setting of the calendar clock
// moves: a sleep that a signal cuts short (the SIGWINCH of a resize, say) sleeps the rest.
void PauseMicros(long micros);
