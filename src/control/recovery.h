// Start-up recovery: the first tick loads the three state files, whose bytes the tick's step
// hands to the start-up decision, so a run cut short by the end of the process goes on.
#pragma once

#include "state/state_files.h"

// The three file loads of the first tick.
StateFileTexts Recover();
