#include "control/resume.h"

#include "control/selection.h"

namespace {

bool IsRunFlag(int32_t flag) { return flag == 0 || flag == 1; }

void ClearExtractionFlags(BackUpData& backup) {
    backup.brewing = 0;
    backup.heating = 0;
    backup.grinding = 0;
    backup.extracting = 0;
}

// A start level below the level means the files come from different moments: counting from
// the level keeps the run from drawing more than its total.
void StartNoLowerThan(int32_t& start, int32_t level) {
    if (level > start) start = level;
}

// The loaded request was served or refused before the process ended: the machine waits, and a
// reservation the load marked as running counts as done, so it re-arms after its minute.
void DropRequest(ButtonDetectionData& button, int& cleanState, int& extractState) {
    button.mode = 0;
    if (cleanState == kReservationRunning) cleanState = kReservationDone;
    if (extractState == kReservationRunning) extractState = kReservationDone;
}

void ResumeCleaning(ButtonDetectionData& button, const IngredientSensingData& ingredients,
                    BackUpData& backup, ExecutionCommand& command, int& cleanState,
                    int& extractState) {
    ClearExtractionFlags(backup);
    if (button.mode != 2 && button.mode != 4) {
        // Only a reserved cleaning saves its run before the button file shows its mode.
        button.mode = 4;
        cleanState = kReservationRunning;
    }
    if (extractState == kReservationRunning) extractState = kReservationArmed;
    if (int64_t{ingredients.water} <= int64_t{backup.startWater} - 500) {
        // The ingredient file is replaced before the progress file: the process ended between
        // the two at the cleaning's last step, and the cleaning is over.
        backup.cleaning = 0;
        DropRequest(button, cleanState, extractState);
        return;
    }
    StartNoLowerThan(backup.startWater, ingredients.water);
    command.executionCode = 7;
}

void ResumeExtraction(ButtonDetectionData& button, const IngredientSensingData& ingredients,
                      BackUpData& backup, ExecutionCommand& command, int& cleanState,
                      int& extractState) {
    int32_t code = 0;
    if (button.mode == 1 || button.mode == 3) {
        code = LoadedRequestCode(button);
    } else {
        // A reserved extraction cut short after its first tick: the button file still holds
        // the mode from before the reservation fired.
        code = ExtractionCode(button.reservedTemperature, button.reservedConcentration);
        if (code != 0) {
            button.mode = 3;
            extractState = kReservationRunning;
            if (cleanState == kReservationRunning) cleanState = kReservationArmed;
        }
    }
    if (code == 0) {
        ClearExtractionFlags(backup);
        DropRequest(button, cleanState, extractState);
        return;
    }
    StartNoLowerThan(backup.startWater, ingredients.water);
    StartNoLowerThan(backup.startBeans, ingredients.beans);
    command.executionCode = code;
}

// No run is recorded. Only a hot extraction saves nothing in its first ticks, so only it can
// have been cut short unrecorded; any other saved request was served or refused already.
void StartOrDropRequest(ButtonDetectionData& button, const IngredientSensingData& ingredients,
                        ExecutionCommand& command, int& cleanState, int& extractState) {
    const int32_t code = LoadedRequestCode(button);
    if (code == 0) return;  // the request selects nothing: it stays, and nothing runs
    if (code >= 1 && code <= 3) {
        const bool reserved = button.mode == 3;
        ExecutionCommand check;
        ExtractCheck(ingredients, reserved ? button.reservedTemperature : button.temperature,
                     reserved ? button.reservedConcentration : button.concentration, check);
        if (check.executionCode == code) {
            command.executionCode = code;
            return;
        }
    }
    DropRequest(button, cleanState, extractState);
}

}  // namespace

void MarkLoadedReservation(const ButtonDetectionData& button, int& cleanReservationState,
                           int& extractReservationState) {
    if (button.mode == 4) {
        cleanReservationState = kReservationRunning;
    } else if (button.mode == 3) {
        extractReservationState = kReservationRunning;
    }
}

int32_t LoadedRequestCode(const ButtonDetectionData& button) {
    switch (button.mode) {
        case 1: return ExtractionCode(button.temperature, button.concentration);
        case 2:
        case 4: return 7;
        case 3: return ExtractionCode(button.reservedTemperature, button.reservedConcentration);
        default: return 0;
    }
}

void ResumeLoadedRun(ButtonDetectionData& button, const IngredientSensingData& ingredients,
                     BackUpData& backup, ExecutionCommand& command, int& cleanReservationState,
                     int& extractReservationState) {
    // A run flag outside its domain marks no run a step could end, yet would discard every
    // key for ever.
    if (!IsRunFlag(backup.brewing)) backup.brewing = 0;
    if (!IsRunFlag(backup.cleaning)) backup.cleaning = 0;
    if (backup.cleaning == 1) {
        ResumeCleaning(button, ingredients, backup, command, cleanReservationState,
                       extractReservationState);
    } else if (backup.brewing == 1) {
        ResumeExtraction(button, ingredients, backup, command, cleanReservationState,
                         extractReservationState);
    } else {
        StartOrDropRequest(button, ingredients, command, cleanReservationState,
                           extractReservationState);
    }
}
