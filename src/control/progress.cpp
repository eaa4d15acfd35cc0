#include "control/progress.h"

#include "display/status.h"
#include "display/warning.h"
#include "state/state_files.h"

void Commander(const std::tm& tickTime, ButtonDetectionData& button,
               IngredientSensingData& ingredients, BackUpData& backup, ExecutionCommand& command,
               int&, int&, int&) {
    SaveEndOfTick(ingredients, backup);
    MonitorController(tickTime, button, ingredients, backup, command);
    SpeakerController(command);
}
