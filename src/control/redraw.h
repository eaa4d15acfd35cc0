// The whole screen drawn again in one write, after Ctrl-L, a continue after a stop or a change
// of the window's size: what the program drew is no longer on the screen. Also the loop's first
// step of every pass, which mends what was lost since the last.
#pragma once

#include <string>

#include "control/machine.h"

// The bytes of the whole screen as the last tick left it: clear, menu, the status panel once a
// tick has drawn one (that tick's time and records: a key's change waits for the next tick, as
// it does on the panel), the warning panel while one stands; cursor home.
std::string WholeScreenText(const Machine& machine);

// Measures the window and draws the whole screen, or, in a window too small for the layout,
// the message that says so; notes which one stands.
void ShowWholeScreen(Machine& machine);

// The first step of every pass of the loop: the whole screen, when a continue or a change of
// the window's size asked for it since the last pass, then the home repaint, which undoes a key
// echoed at home.
void RedrawWhatWasLost(Machine& machine);
