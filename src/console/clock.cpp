#include "console/clock.h"

#include <cerrno>

std::timespec ClockNow() {
    std::timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

// Any other second than the mark's is due, before it as well as after: a clock set back (a
// correction, a time-sync step) must not hold the machine until it again reads past the mark.
bool TickDue(std::time_t nowSeconds, std::time_t tickMark) { return nowSeconds != tickMark; }

long NanosToNextSecond(const std::timespec& now) {
    // The wait ends just after the turn, so the pass it wakes reads the new second.
    constexpr long kPastTheTurn = 10000;
    return 1000000000L - now.tv_nsec + kPastTheTurn;
}

long NanosBeforeNextPass(const std::timespec& now, std::time_t tickMark) {
    return TickDue(now.tv_sec, tickMark) ? 0 : NanosToNextSecond(now);
}

std::tm LocalTime(std::time_t seconds) {
    std::tm broken{};
    localtime_r(&seconds, &broken);
    return broken;
}

void PauseMicros(long micros) {
    std::timespec end{};
    clock_gettime(CLOCK_MONOTONIC, &end);
    end.tv_sec += micros / 1000000;
    end.tv_nsec += micros % 1000000 * 1000;
    if (end.tv_nsec >= 1000000000L) {
        ++end.tv_sec;
        end.tv_nsec -= 1000000000L;
    }
    for (;;) {
        std::timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long left = (end.tv_sec - now.tv_sec) * 1000000000L + (end.tv_nsec - now.tv_nsec);
        if (left <= 0) return;
        // The rest is measured anew on each turn, not taken from what the sleep reports left:
        // a clock that runs faster or slower for the program (a test's) reports it in its own.
        const std::timespec rest{left / 1000000000L, left % 1000000000L};
        if (nanosleep(&rest, nullptr) == 0 || errno != EINTR) return;
    }
}
