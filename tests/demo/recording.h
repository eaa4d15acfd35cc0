// A session as the recorder keeps it: every piece of output as it reached the terminal, the
// screen after each piece, and the captions the script put beside them. Times are seconds from
// the start: first as the bench measured them, then on the machine's own clock.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "svg_screen.h"

namespace demo {

struct Shot {
    screenshot::ScreenCells cells;  // the screen after the piece
    std::pair<int, int> cursor;     // {row, column}
    // The tick time, in seconds of the day, of a status panel this piece completed; -1 if none.
    int panelClock = -1;
};

struct Chunk {
    double at = 0;
    std::string bytes;
    Shot shot;
};

struct Caption {
    double at = 0;
    std::size_t after = 0;  // chunks that had arrived when it was set
    std::string text;
};

struct Recording {
    int startClock = 0;  // seconds of the day at which the machine's clock started
    std::vector<Chunk> chunks;
    std::vector<Caption> captions;
};

// One picture of the animation: the screen from `at` until the next frame.
struct Frame {
    double at = 0;
    screenshot::ScreenCells cells;
    std::pair<int, int> cursor;
};

}  // namespace demo
