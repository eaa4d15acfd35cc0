#include "control/selection.h"

#include "control/recovery.h"

namespace {

// Reservations carry no date: one is due in every tick whose hour and minute are its own.
bool DueNow(const std::tm& tickTime, int32_t hour, int32_t minute) {
    return tickTime.tm_hour == hour && tickTime.tm_min == minute;
}

}  // namespace

int32_t ExtractionCode(int32_t temperature, int32_t cupSize) {
    if (temperature != 0 && temperature != 1) return 0;
    if (cupSize != 100 && cupSize != 200 && cupSize != 300) return 0;
    return 1 + 3 * temperature + (cupSize / 100 - 1);
}

// Only a finished reservation is re-armed; a running one stays running until its run ends.
void ReArmReservations(const std::tm& tickTime, const ButtonDetectionData& button,
                       int& cleanReservationState, int& extractReservationState) {
    if (cleanReservationState == kReservationDone &&
        !DueNow(tickTime, button.cleanHour, button.cleanMinute)) {
        cleanReservationState = kReservationArmed;
    }
    if (extractReservationState == kReservationDone &&
        !DueNow(tickTime, button.extractHour, button.extractMinute)) {
        extractReservationState = kReservationArmed;
    }
}

// The first tick belongs to start-up recovery; while a run is under way nothing is considered,
// so a reservation whose minute passes meanwhile is missed.
void ModeHandler(ButtonDetectionData& button, IngredientSensingData& ingredients,
                 BackUpData& backup, const std::tm& tickTime, ExecutionCommand& command,
                 int& cleanReservationState, int& extractReservationState, int firstTick) {
    if (firstTick == 1) {
        Recover(button, ingredients, backup, command, cleanReservationState,
                extractReservationState);
        return;
    }
    if (backup.brewing == 1 || backup.cleaning == 1) return;
    ReservationCheck(button, ingredients, tickTime, command, cleanReservationState,
                     extractReservationState);
}

// A reservation that is taken overwrites the front-panel request, accepted or not; a refused
// one stays armed and is tried again at the next idle tick of its minute.
void ReservationCheck(ButtonDetectionData& button, const IngredientSensingData& ingredients,
                      const std::tm& tickTime, ExecutionCommand& command,
                      int& cleanReservationState, int& extractReservationState) {
    if (DueNow(tickTime, button.cleanHour, button.cleanMinute) &&
        cleanReservationState == kReservationArmed) {
        button.mode = 4;
        ExecuteController(4, button.reservedTemperature, button.reservedConcentration, ingredients,
                          command);
        if (command.executionCode == 7) cleanReservationState = kReservationRunning;
    } else if (DueNow(tickTime, button.extractHour, button.extractMinute) &&
               extractReservationState == kReservationArmed) {
        button.mode = 3;
        ExecuteController(3, button.reservedTemperature, button.reservedConcentration, ingredients,
                          command);
        if (command.executionCode >= 1 && command.executionCode <= 6) {
            extractReservationState = kReservationRunning;
        }
    } else {
        ExecuteController(button.mode, button.temperature, button.concentration, ingredients,
                          command);
    }
}

void ExecuteController(int32_t requestType, int32_t temperature, int32_t cupSize,
                       const IngredientSensingData& ingredients, ExecutionCommand& command) {
    if (requestType == 1 || requestType == 3) {
        ExtractCheck(ingredients, temperature, cupSize, command);
    } else if (requestType == 2 || requestType == 4) {
        CleanCheck(ingredients.water, command);
    }
}

void CleanCheck(int32_t water, ExecutionCommand& command) {
    if (water > 499) {
        command.executionCode = 7;
    } else {
        command.warningCode = 1;
    }
}

// The first failing test decides, in the order spent grounds, water, beans. Settings outside
// the code table pass the tests yet write nothing, so the request waits for the next idle tick.
void ExtractCheck(const IngredientSensingData& ingredients, int32_t temperature, int32_t cupSize,
                  ExecutionCommand& command) {
    if (ingredients.powder == 2) {
        command.warningCode = 3;
    } else if (ingredients.water < cupSize) {
        command.warningCode = 1;
    } else if (ingredients.beans <= 9 && ingredients.powder == 0) {
        command.warningCode = 2;
    } else if (int32_t code = ExtractionCode(temperature, cupSize); code != 0) {
        command.executionCode = code;
    }
}
