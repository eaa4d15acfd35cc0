#include "control/recovery.h"

#include "control/resume.h"
#include "state/state_files.h"

// A file that does not open leaves its record as the first tick's file controllers left it.
void Recover(const std::tm& tickTime, ButtonDetectionData& button,
             IngredientSensingData& ingredients, BackUpData& backup, ExecutionCommand& command,
             Reservations& reservations) {
    LoadedFiles loaded;
    loaded.button = LoadButtonFile(button);
    loaded.ingredients = LoadIngredientFile(ingredients);
    loaded.backup = LoadBackUpFile(backup);
    StartUpDecision(loaded, tickTime, button, ingredients, backup, command, reservations);
}
