#include "console/clock.h"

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
