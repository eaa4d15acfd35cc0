#include "control/recovery.h"

#include "control/resume.h"
#include "state/state_files.h"

void Recover(ButtonDetectionData& button, IngredientSensingData& ingredients, BackUpData& backup,
             ExecutionCommand& command, int& cleanReservationState, int& extractReservationState) {
    if (LoadButtonFile(button)) {
        MarkLoadedReservation(button, cleanReservationState, extractReservationState);
    }
    LoadIngredientFile(ingredients);
    if (!LoadBackUpFile(backup)) backup = BackUpData{};
    ResumeLoadedRun(button, ingredients, backup, command, cleanReservationState,
                    extractReservationState);
}
