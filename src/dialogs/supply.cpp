#include "dialogs/supply.h"

void SupplyIngredient(int, IngredientSensingData&) {}
