// One tick of the controller as the program runs it: look at the files, take the pure step,
// write what its plan says, draw, ring.
#pragma once

#include <string>

#include "control/machine.h"
#include "control/step.h"

// What one tick leaves for the next: the step's outcome and the frame's bytes, whose storage
// the next tick reuses, so that a waiting tick allocates nothing. The main loop keeps it.
struct TickBuffers {
    TickOutcome outcome;
    std::string frame;
};

// Runs the tick that is due and sets the tick mark to the clock read after it.
void RunTick(Machine& machine, TickBuffers& kept);
