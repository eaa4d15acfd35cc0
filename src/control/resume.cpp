#include "control/resume.h"

#include "control/selection.h"

namespace {

bool IsRunFlag(int32_t flag) { return flag == 0 || flag == 1; }

void ClearExtractionFlags(BackUpData& backup) {
    backup.brewing = 0;
    backup.heating = kNotHeated;
    backup.grinding = 0;
    backup.extracting = 0;
}

// A start level below the level means the files come from different moments: counting from
// the level keeps the run from drawing more than its total.
void StartNoLowerThan(int32_t& start, int32_t level) {
    if (level > start) start = level;
}

// The loaded request was served or refused before the process ended: the machine waits, and a
// reservation marked as running counts as done, so it re-arms after its minute.
void DropRequest(ButtonDetectionData& button, Reservations& reservations) {
    button.mode = kModeNone;
    if (reservations.clean == kReservationRunning) reservations.clean = kReservationDone;
    if (reservations.extract == kReservationRunning) reservations.extract = kReservationDone;
}

int32_t FrontPanelCode(const ButtonDetectionData& button) {
    return ExtractionCode(button.temperature, button.concentration);
}

int32_t ReservedCode(const ButtonDetectionData& button) {
    return ExtractionCode(button.reservedTemperature, button.reservedConcentration);
}

// A saved extraction tells its temperature by its heating: a hot run is saved only once it is
// heated, a cold one never heats.
bool AgreesWithRecordedRun(int32_t code, const BackUpData& backup) {
    return IsHotCode(code) ? backup.heating == kHeated : backup.heating == kNotHeated;
}

void ResumeCleaning(const std::tm& tickTime, ButtonDetectionData& button,
                    const IngredientSensingData& ingredients, BackUpData& backup,
                    ExecutionCommand& command, Reservations& reservations) {
    ClearExtractionFlags(backup);
    if (button.mode != kModeClean && button.mode != kModeReservedClean) {
        // Only a reserved cleaning saves its run before the button file shows its mode.
        button.mode = kModeReservedClean;
        reservations.clean = kReservationRunning;
    }
    // A loaded reserved-extraction mode is stale: the recorded run is a cleaning.
    if (reservations.extract == kReservationRunning) reservations.extract = kReservationArmed;
    // A cleaning under way in its reservation's minute is taken for that reservation's run,
    // so that the reservation does not fire again once it has ended; the button file then says
    // so too, for a process that ends after the run and before the next tick.
    if (ReservationDue(tickTime, button.cleanHour, button.cleanMinute)) {
        button.mode = kModeReservedClean;
        reservations.clean = kReservationRunning;
    }
    if (int64_t{ingredients.water} <= int64_t{backup.startWater} - kCleaningTotal) {
        // The ingredient file moves before the progress file at a cleaning's last step: the
        // process ended between the two, and the cleaning is over.
        backup.cleaning = 0;
        DropRequest(button, reservations);
        return;
    }
    StartNoLowerThan(backup.startWater, ingredients.water);
    command.executionCode = kCodeCleaning;
}

// The code of a recorded extraction, and whether it is a reserved run. A reservation that fired
// over a pending front-panel request leaves that request's mode in the button file beside the
// reserved run; the recorded heating tells the two apart.
int32_t RecordedExtractionCode(const ButtonDetectionData& button, const BackUpData& backup,
                               bool& reserved) {
    const int32_t frontPanel = FrontPanelCode(button);
    const int32_t reservedCode = ReservedCode(button);
    if (button.mode == kModeReservedExtract) {
        reserved = true;
        return reservedCode;
    }
    if (button.mode == kModeExtract) {
        reserved = !AgreesWithRecordedRun(frontPanel, backup) && reservedCode != kCodeNone &&
                   AgreesWithRecordedRun(reservedCode, backup);
        return reserved ? reservedCode : frontPanel;
    }
    // A reserved extraction cut short after its first tick: the button file still holds the
    // mode from before the reservation fired.
    reserved = reservedCode != kCodeNone;
    return reservedCode;
}

void ResumeExtraction(const std::tm& tickTime, ButtonDetectionData& button,
                      const IngredientSensingData& ingredients, BackUpData& backup,
                      ExecutionCommand& command, Reservations& reservations) {
    bool reserved = false;
    const int32_t code = RecordedExtractionCode(button, backup, reserved);
    if (code == kCodeNone) {
        ClearExtractionFlags(backup);
        DropRequest(button, reservations);
        return;
    }
    if (reserved) {
        button.mode = kModeReservedExtract;
        reservations.extract = kReservationRunning;
    }
    // A loaded reserved-cleaning mode is stale: the recorded run is an extraction.
    if (reservations.clean == kReservationRunning) reservations.clean = kReservationArmed;
    // Likewise an extraction under way in its reservation's minute; the button file names it
    // reserved only where the reserved settings are the run's own.
    if (ReservationDue(tickTime, button.extractHour, button.extractMinute)) {
        reservations.extract = kReservationRunning;
        if (code == ReservedCode(button)) button.mode = kModeReservedExtract;
    }
    if (ingredients.powder != kBasketEmpty && ingredients.powder != kBasketReady) {
        // Spent grounds (the last step reached the ingredient file only) or a basket no step
        // can use: the run is over, with no heating first.
        ClearExtractionFlags(backup);
        DropRequest(button, reservations);
        return;
    }
    StartNoLowerThan(backup.startWater, ingredients.water);
    StartNoLowerThan(backup.startBeans, ingredients.beans);
    command.executionCode = code;
}

// An armed reservation due at the first tick takes the next idle tick before any front-panel
// request. The files of a process ended just after such a reservation fired over a pending
// request, and before its run was saved, hold only that request.
bool ReservationComesFirst(const std::tm& tickTime, const ButtonDetectionData& button,
                           const Reservations& reservations) {
    return (reservations.clean == kReservationArmed &&
            ReservationDue(tickTime, button.cleanHour, button.cleanMinute)) ||
           (reservations.extract == kReservationArmed &&
            ReservationDue(tickTime, button.extractHour, button.extractMinute));
}

// No run is recorded. Only a hot extraction saves nothing in its first ticks, so only it can
// have been cut short unrecorded; any other saved request was served or refused already. A
// front-panel request that a due reservation would overwrite is lost as it would have been.
void StartOrDropRequest(const std::tm& tickTime, ButtonDetectionData& button,
                        const IngredientSensingData& ingredients, ExecutionCommand& command,
                        Reservations& reservations) {
    const int32_t code = LoadedRequestCode(button);
    if (code == kCodeNone) return;  // the request selects nothing: it stays, and nothing runs
    const bool overtaken =
        button.mode == kModeExtract && ReservationComesFirst(tickTime, button, reservations);
    if (IsHotCode(code) && !overtaken) {
        const bool reserved = button.mode == kModeReservedExtract;
        ExecutionCommand check;
        ExtractCheck(ingredients, reserved ? button.reservedTemperature : button.temperature,
                     reserved ? button.reservedConcentration : button.concentration, check);
        if (check.executionCode == code) {
            command.executionCode = code;
            return;
        }
    }
    DropRequest(button, reservations);
}

}  // namespace

void MarkLoadedReservation(const ButtonDetectionData& button, Reservations& reservations) {
    if (button.mode == kModeReservedClean) {
        reservations.clean = kReservationRunning;
    } else if (button.mode == kModeReservedExtract) {
        reservations.extract = kReservationRunning;
    }
}

int32_t LoadedRequestCode(const ButtonDetectionData& button) {
    switch (button.mode) {
        case kModeExtract: return FrontPanelCode(button);
        case kModeClean:
        case kModeReservedClean: return kCodeCleaning;
        case kModeReservedExtract: return ReservedCode(button);
        default: return kCodeNone;
    }
}

void StartUpDecision(const LoadedFiles& loaded, const std::tm& tickTime,
                     ButtonDetectionData& button, const IngredientSensingData& ingredients,
                     BackUpData& backup, ExecutionCommand& command, Reservations& reservations) {
    if (loaded.button) MarkLoadedReservation(button, reservations);
    if (!loaded.backup) backup = BackUpData{};
    // A run flag outside its domain marks no run a step could end, yet would discard every
    // key for ever; an extraction's other flags go with it, or the next run would skip steps.
    if (!IsRunFlag(backup.brewing)) ClearExtractionFlags(backup);
    if (!IsRunFlag(backup.cleaning)) backup.cleaning = 0;
    if (backup.cleaning == 1) {
        ResumeCleaning(tickTime, button, ingredients, backup, command, reservations);
    } else if (backup.brewing == 1) {
        ResumeExtraction(tickTime, button, ingredients, backup, command, reservations);
    } else {
        StartOrDropRequest(tickTime, button, ingredients, command, reservations);
    }
}
