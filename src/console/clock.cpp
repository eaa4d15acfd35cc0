#include "console/clock.h"

std::timespec ClockNow() {
    std::timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

bool TickDue(std::time_t nowSeconds, std::time_t tickMark) { return nowSeconds - tickMark >= 1; }

int MillisToNextSecond(const std::timespec& now) {
    constexpr long kNanosPerMilli = 1000000;
    long remaining = 1000000000L - now.tv_nsec;
    long millis = (remaining + kNanosPerMilli - 1) / kNanosPerMilli;
    return millis < 1 ? 1 : static_cast<int>(millis);
}

int MillisBeforeNextPass(const std::timespec& now, std::time_t tickMark) {
    return TickDue(now.tv_sec, tickMark) ? 0 : MillisToNextSecond(now);
}

std::tm LocalTime(std::time_t seconds) {
    std::tm broken{};
    localtime_r(&seconds, &broken);
    return broken;
}
