// A clock that stands still until the test moves it one tick on, so no tick can come or be
// missed between two moves, however slowly a loaded machine runs the simulator: a tick showing
// second T runs once the clock reads T+1.
#pragma once

#include <cstdio>
#include <string>

#include "clock_file.h"
#include "console/rows.h"
#include "terminal_bench.h"

namespace bench {

// "hh:mm:ss" of a second of the day.
inline std::string TimeOfDay(int second) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", second / 3600, second / 60 % 60,
                  second % 60);
    return text;
}

class SteppedClock {
public:
    explicit SteppedClock(int second) : clock_("2026-12-18 " + TimeOfDay(second)) {}
    const std::string& Path() const { return clock_.Path(); }

    // Sets the clock to `second` once the machine waits again, and waits for the panel of the
    // tick that this lets run, the first whose clock row differs from the one shown now.
    bool MoveTo(TerminalBench& b, int second) {
        if (!b.WaitForKeyRead()) return false;
        const std::string before = b.Row(kClockRow);
        clock_.StandAt("2026-12-18 " + TimeOfDay(second));
        return b.WaitFor([&] { return b.Row(kClockRow) != before; });
    }

private:
    ClockFile clock_;
};

}  // namespace bench
