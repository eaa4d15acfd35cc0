#include "control/resume.h"

#include "control/reservations.h"
#include "control/selection.h"

// What the three files hold at each instant, by the order in which a tick saves them (set and
// argued in control/step.cpp):
//   - a run under way: the button file's mode names it (1 or 2 the front panel with its
//     settings, 3 the extraction reservation with the reserved settings, 4 the cleaning
//     reservation), and the progress file records it once any heating is over;
//   - a run accepted and not yet recorded (the tick that died, or a hot run still heating):
//     the mode names it, the progress file shows no run; the levels are those it starts from;
//   - a run whose last step was under way: the ingredient file may already show it over while
//     the progress file still records it, the mode already 0 or not yet;
//   - between runs: mode 0, or a request whose settings select no code.
namespace {

bool IsRunFlag(int32_t flag) { return flag == 0 || flag == 1; }

// A start level below the level means the files come from different moments (a hand edit):
// counting from the level keeps the run from drawing more than its total.
void StartNoLowerThan(int32_t& start, int32_t level) {
    if (level > start) start = level;
}

// The recorded run is over, or cannot go on: the machine waits, and the reservation the run
// came from is done until its minute has passed.
void EndRecordedRun(ButtonDetectionData& button, Reservations& reservations) {
    RunAccepted(OriginOfMode(button.mode), reservations);
    RunEnded(reservations);
    button.mode = kModeNone;
}

int32_t ReservedCode(const ButtonDetectionData& button) {
    return ExtractionCode(button.reservedTemperature, button.reservedConcentration);
}

// The execution code that a saved request asks for, without any ingredient test.
int32_t LoadedRequestCode(const ButtonDetectionData& button) {
    switch (button.mode) {
        case kModeExtract: return ExtractionCode(button.temperature, button.concentration);
        case kModeClean:
        case kModeReservedClean: return kCodeCleaning;
        case kModeReservedExtract: return ReservedCode(button);
        default: return kCodeNone;
    }
}

void ResumeCleaning(ButtonDetectionData& button, const IngredientSensingData& ingredients,
                    BackUpData& backup, ExecutionCommand& command, Reservations& reservations) {
    ClearExtractionFlags(backup);
    // The last step moves the ingredient file first: a level at the end means the run is over.
    if (int64_t{ingredients.water} <= int64_t{backup.startWater} - kCleaningTotal) {
        backup.cleaning = 0;
        EndRecordedRun(button, reservations);
        return;
    }
    // A mode that names no cleaning is no instant's file: the run goes on as the front panel's.
    if (button.mode != kModeReservedClean) button.mode = kModeClean;
    StartNoLowerThan(backup.startWater, ingredients.water);
    command.executionCode = kCodeCleaning;
    RunAccepted(OriginOfMode(button.mode), reservations);
}

void ResumeExtraction(ButtonDetectionData& button, const IngredientSensingData& ingredients,
                      BackUpData& backup, ExecutionCommand& command, Reservations& reservations) {
    // Spent grounds: the last step reached the ingredient file, whatever the mode says by then.
    // A basket no step can use ends the run as well.
    if (ingredients.powder != kBasketEmpty && ingredients.powder != kBasketReady) {
        ClearExtractionFlags(backup);
        EndRecordedRun(button, reservations);
        return;
    }
    const int32_t code = LoadedRequestCode(button);
    if (!IsExtractionCode(code)) {
        // No instant leaves an extraction under way without a mode that names its settings (a
        // hand edit, or a button file deleted during the run): it cannot go on.
        ClearExtractionFlags(backup);
        button.mode = kModeNone;
        return;
    }
    StartNoLowerThan(backup.startWater, ingredients.water);
    StartNoLowerThan(backup.startBeans, ingredients.beans);
    command.executionCode = code;
    RunAccepted(OriginOfMode(button.mode), reservations);
}

// No run is recorded: a request that selects a code was accepted in the tick the process
// ended in, before its first step was saved, and starts from its beginning. The check is made
// again on the loaded levels, which are those it was accepted on; files that fail it are no
// instant's, and their request is dropped rather than run into levels it does not find.
void StartAcceptedRequest(ButtonDetectionData& button, const IngredientSensingData& ingredients,
                          ExecutionCommand& command, Reservations& reservations) {
    const int32_t code = LoadedRequestCode(button);
    if (code == kCodeNone) return;  // the request selects nothing: it stays, and nothing runs
    ExecutionCommand check;
    if (code == kCodeCleaning) {
        CleanCheck(ingredients, check);
    } else {
        const bool reserved = button.mode == kModeReservedExtract;
        ExtractCheck(reserved ? button.reservedTemperature : button.temperature,
                     reserved ? button.reservedConcentration : button.concentration, ingredients,
                     check);
    }
    if (check.executionCode != code) {
        button.mode = kModeNone;
        return;
    }
    command.executionCode = code;
    RunAccepted(OriginOfMode(button.mode), reservations);
}

}  // namespace

void StartUpDecision(bool backupLoaded, ButtonDetectionData& button,
                     const IngredientSensingData& ingredients, BackUpData& backup,
                     ExecutionCommand& command, Reservations& reservations) {
    if (!backupLoaded) backup = BackUpData{};
    // A run flag outside its domain marks no run a step could end, yet would discard every
    // key for ever. No extraction under way, no extraction flags: a stale heating would let
    // the next hot run skip its heating, a stale grinding show the wrong state word.
    if (!IsRunFlag(backup.cleaning)) backup.cleaning = 0;
    if (backup.brewing != 1) ClearExtractionFlags(backup);
    if (backup.cleaning == 1) {
        ResumeCleaning(button, ingredients, backup, command, reservations);
    } else if (backup.brewing == 1) {
        ResumeExtraction(button, ingredients, backup, command, reservations);
    } else {
        StartAcceptedRequest(button, ingredients, command, reservations);
    }
}
