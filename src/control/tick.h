// One tick of the controller as the program runs it: look at the files, take the pure step,
// write what its plan says, draw, ring.
#pragma once

#include "state/records.h"

// Runs the tick that is due and sets the tick mark to the clock read after it.
void RunTick(Machine& machine);
