#include "control/recovery.h"

void Recover(ButtonDetectionData&, IngredientSensingData&, BackUpData&, ExecutionCommand&, int&,
             int&) {}
