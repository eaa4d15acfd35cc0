// One tick of the controller: the stages in their fixed order, one call per stage.
#pragma once

#include "state/records.h"

// Runs the tick that is due and sets the tick mark to the clock read after its stages.
void RunTick(Machine& machine);
