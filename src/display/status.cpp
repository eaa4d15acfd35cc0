#include "display/status.h"

void MonitorController(const std::tm&, const ButtonDetectionData&, const IngredientSensingData&,
                       const BackUpData&, const ExecutionCommand&) {}
