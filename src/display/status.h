// The status panel, rows 15 to 28: tick time, state word, settings, levels, basket and
// reservations, redrawn whole at every tick from the home position and back.
#pragma once

#include <ctime>
#include <string>

#include "state/records.h"

// The state word of row 17, decided from the progress record by the rules in order.
const char* StateWord(const BackUpData& backup);

// Appends the exact bytes of the panel, from the cursor-down to home to the cursor-up back to
// it. A string kept from tick to tick keeps its storage, so a tick formats the panel without
// allocating.
void AppendStatusPanel(std::string& out, const std::tm& tickTime, const ButtonDetectionData& button,
                       const IngredientSensingData& ingredients, const BackUpData& backup);

// The same bytes as a string of their own.
std::string StatusPanelText(const std::tm& tickTime, const ButtonDetectionData& button,
                            const IngredientSensingData& ingredients, const BackUpData& backup);
