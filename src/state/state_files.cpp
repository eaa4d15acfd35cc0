#include "state/state_files.h"

void ButtonInterfaceController(ButtonDetectionData&, int) {}

void SensorInterfaceController(IngredientSensingData&) {}

void SaveEndOfTick(const IngredientSensingData&, const BackUpData&) {}
