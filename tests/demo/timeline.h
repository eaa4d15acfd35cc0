// Puts a recording on the machine's clock and turns its screens into the frames of the animation.
#pragma once

#include <vector>

#include "recording.h"

namespace demo {

// The bench measures time by its own clock, some way behind the machine's start and with the
// jitter of reading a pseudo-terminal. A status panel, though, is drawn at the very turn of the
// second after the tick time it shows, so the panels pin the timeline: each piece that completed
// one takes that exact time, and the rest keep their measured distance from the panels, shifted
// by the typical lag and kept between the panels around them. Captions follow the same shift and
// never come before the output that preceded them.
void PutOnMachineClock(Recording& recording);

// The screens that differ from the one before, each from the time it appeared. A screen that
// stood for less than `shortest` seconds was a step in the middle of one write and gives way to
// the one after it, which takes its time, or the panel's when it completed a panel.
std::vector<Frame> FramesOf(const Recording& recording, double shortest = 0.04);

// The times of the terminal bells in the output.
std::vector<double> BellTimes(const Recording& recording);

bool SameScreen(const screenshot::ScreenCells& a, const screenshot::ScreenCells& b);

}  // namespace demo
