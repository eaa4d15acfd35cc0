// The key table: what each front-panel key does to the machine between ticks.
#pragma once

#include "control/machine.h"

enum class KeyOutcome { Continue, Quit };

// Acts on one key, upper or lower case; keys not in the table are ignored.
KeyOutcome DispatchKey(int key, Machine& machine);
