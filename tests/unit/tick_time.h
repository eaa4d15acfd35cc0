// A tick time for tests: the broken-down local time with only its hour, minute and second set.
#pragma once

#include <ctime>

inline std::tm At(int hour, int minute, int second) {
    std::tm t{};
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}
