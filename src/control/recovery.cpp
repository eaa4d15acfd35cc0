#include "control/recovery.h"

#include "state/state_files.h"

void Recover(ButtonDetectionData& button, IngredientSensingData& ingredients, BackUpData& backup,
             ExecutionCommand&, int& cleanReservationState, int& extractReservationState) {
    if (LoadButtonFile(button)) {
        // A reserved run under way when the process ended is running again, not armed.
        if (button.mode == 4) {
            cleanReservationState = kReservationRunning;
        } else if (button.mode == 3) {
            extractReservationState = kReservationRunning;
        }
    }
    LoadIngredientFile(ingredients);
    if (!LoadBackUpFile(backup)) backup = BackUpData{};
}
