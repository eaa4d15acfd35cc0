// The warnings as the operator meets them: the warning panel (rows 30 to 32) of a row of the
// table in state/warnings.h, and its bells.
#pragma once

#include <cstdint>
#include <string>

#include "console/clock.h"
#include "state/warnings.h"

// The exact bytes of the warning panel for a code of the table (any other code: the borders
// around an empty message).
const std::string& WarningPanelText(int32_t code);

// Rings a pattern: each bell reaches the terminal before the pause that follows it, which
// `pause` waits out (the whole of it in the program, signals or not; a test passes its own).
void RingBells(const BellPattern& pattern, void (*pause)(long micros));

// The speaker stage: rings the bell pattern of the tick's warning's row; a code of no row rings
// nothing. The tick's step clears the warning itself, so that every tick starts without one.
void SpeakerController(int32_t warningCode, void (*pause)(long micros) = PauseMicros);
