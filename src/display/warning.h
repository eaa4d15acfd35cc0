// The warnings, one row each of one table: the code, the message of the warning panel (rows 30
// to 32) and the bell pattern. A new warning is its code in state/records.h and a row here.
#pragma once

#include <cstdint>
#include <string>

#include "state/records.h"

// Bells rung one after another, with a pause between two of them.
struct BellPattern {
    int bells = 0;
    long pauseMicros = 0;
};

// Whether a code names a warning of the table: its panel is drawn, its bells rung and its
// request dropped.
bool WarningStands(int32_t warningCode);

// The bell pattern of a warning; no bells for any other code.
BellPattern BellPatternOf(int32_t warningCode);

// The exact bytes of the warning panel for a code of the table (any other code: the borders
// around an empty message).
const std::string& WarningPanelText(int32_t code);

// Rings a pattern: each bell reaches the terminal before the pause that follows it, which
// `pause` waits out (the whole of it in the program, signals or not; a test passes its own).
void RingBells(const BellPattern& pattern, void (*pause)(long micros));

// One bell: not enough water.
void Sound1();
// Three bells one second apart: not enough beans and no ground coffee.
void Sound2();
// Two bells half a second apart: spent grounds in the basket.
void Sound3();

// Sounds the bell pattern of the tick's warning; no other code rings. The tick's step clears
// the warning itself, so that every tick starts without one.
void SpeakerController(int32_t warningCode);
