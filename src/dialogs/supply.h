// The ingredient supply dialog, rows 11 and 12: top up water or beans, or add ground coffee.
#pragma once

#include "state/records.h"

void SupplyIngredient(int key, IngredientSensingData& ingredients);
