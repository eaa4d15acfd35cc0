// The ingredient supply dialog, rows 11 and 12: top up water or beans, or add ground coffee.
#pragma once

#include <cstdint>
#include <optional>

#include "dialogs/dialog_area.h"
#include "dialogs/line_input.h"
#include "state/records.h"

// Whether a typed amount may be added to a level: at least 0 and the true sum within the
// capacity. An amount of 0 is always taken, so the operator can leave even an overfull tank.
bool AmountAccepted(const NumberEntry& amount, int32_t level, int32_t capacity);

// The basket after a key at the ground-coffee question: y fills it whatever it held, n leaves
// it; nullopt for any other key (upper case included), which the question ignores.
std::optional<int32_t> GroundCoffeeAnswer(int key, int32_t powder);

// The dialog itself, from home back to home; only the ingredient record is changed. `behind`
// draws the whole screen again when the dialog must draw itself anew.
void SupplyIngredient(int key, IngredientSensingData& ingredients, const ScreenBehind& behind);
