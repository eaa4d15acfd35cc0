#include "control/selection.h"

// A reservation whose minute passes while a run is under way is missed.
void SelectCommand(const std::tm& tickTime, ButtonDetectionData& button,
                   const IngredientSensingData& ingredients, const BackUpData& backup,
                   ExecutionCommand& command, Reservations& reservations) {
    if (RunUnderWay(backup)) return;
    ReservationCheck(tickTime, button, ingredients, command, reservations);
}

// A reservation that is taken overwrites the front-panel request, accepted or not; a refused
// one stays armed and is tried again at the next idle tick of its minute.
void ReservationCheck(const std::tm& tickTime, ButtonDetectionData& button,
                      const IngredientSensingData& ingredients, ExecutionCommand& command,
                      Reservations& reservations) {
    if (ReservationDue(tickTime, button.cleanHour, button.cleanMinute) &&
        reservations.clean == ReservationState::Armed) {
        button.mode = kModeReservedClean;
        ExecuteController(kModeReservedClean, button.reservedTemperature,
                          button.reservedConcentration, ingredients, command);
        if (command.executionCode == kCodeCleaning) {
            RunAccepted(RunOrigin::CleanReservation, reservations);
        }
    } else if (ReservationDue(tickTime, button.extractHour, button.extractMinute) &&
               reservations.extract == ReservationState::Armed) {
        button.mode = kModeReservedExtract;
        ExecuteController(kModeReservedExtract, button.reservedTemperature,
                          button.reservedConcentration, ingredients, command);
        if (IsExtractionCode(command.executionCode)) {
            RunAccepted(RunOrigin::ExtractReservation, reservations);
        }
    } else {
        ExecuteController(button.mode, button.temperature, button.concentration, ingredients,
                          command);
        if (command.executionCode == kCodeNone) return;
        // A reserved mode checked here ran with the front panel's settings: the button file
        // names the run by its front-panel mode, so that a restart resumes it as itself.
        if (button.mode == kModeReservedExtract) button.mode = kModeExtract;
        if (button.mode == kModeReservedClean) button.mode = kModeClean;
        RunAccepted(RunOrigin::FrontPanel, reservations);
    }
}

// The request type, temperature and cup size travel side by side as the tick hands them over.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
void ExecuteController(int32_t requestType, int32_t temperature, int32_t cupSize,
                       const IngredientSensingData& ingredients, ExecutionCommand& command) {
    if (requestType == kModeExtract || requestType == kModeReservedExtract) {
        ExtractCheck(temperature, cupSize, ingredients, command);
    } else if (requestType == kModeClean || requestType == kModeReservedClean) {
        CleanCheck(ingredients, command);
    }
}

// Both checks take the whole ingredient record, so that a new test of either is a line here.
void CleanCheck(const IngredientSensingData& ingredients, ExecutionCommand& command) {
    if (ingredients.water >= kCleaningTotal) {
        command.executionCode = kCodeCleaning;
    } else {
        command.warningCode = kWarningWater;
    }
}

// The first failing test decides, in the order spent grounds, water, beans. Settings outside
// the code table pass the tests yet write nothing, so the request waits for the next idle tick.
void ExtractCheck(int32_t temperature, int32_t cupSize, const IngredientSensingData& ingredients,
                  ExecutionCommand& command) {
    if (ingredients.powder == kBasketSpent) {
        command.warningCode = kWarningSpentGrounds;
    } else if (ingredients.water < cupSize) {
        command.warningCode = kWarningWater;
    } else if (ingredients.beans < kGrindingTotal && ingredients.powder == kBasketEmpty) {
        command.warningCode = kWarningBeans;
    } else if (int32_t code = ExtractionCode(temperature, cupSize); code != kCodeNone) {
        command.executionCode = code;
    }
}
