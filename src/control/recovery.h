// Start-up recovery: the three state files are loaded before the terminal is taken, and their
// bytes handed to the first tick's start-up decision, so a run cut short by the end of the
// process goes on.
#pragma once

#include "state/state_files.h"

// The three file loads of the start-up, or the file that is there and cannot be read.
StateFileLoad Recover();
