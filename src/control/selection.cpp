#include "control/selection.h"

#include "control/recovery.h"

void ReArmReservations(const std::tm&, const ButtonDetectionData&, int&, int&) {}

void ModeHandler(ButtonDetectionData& button, IngredientSensingData& ingredients,
                 BackUpData& backup, const std::tm&, ExecutionCommand& command,
                 int& cleanReservationState, int& extractReservationState, int firstTick) {
    if (firstTick == 1) {
        Recover(button, ingredients, backup, command, cleanReservationState,
                extractReservationState);
        return;
    }
}
