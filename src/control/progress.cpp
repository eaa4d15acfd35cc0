#include "control/progress.h"

#include <cstdint>
#include <limits>

#include "control/reservations.h"
#include "display/warning.h"

namespace {

// Takes an amount from a level; a level read from a hand-edited file may sit at the bottom of
// the range, where it stays rather than wrapping round.
void Draw(int32_t& level, int32_t amount) {
    const int64_t next = int64_t{level} - amount;
    level = next < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                                                       : static_cast<int32_t>(next);
}

// A phase ends once its total has been drawn since the start level. "At or below" rather than
// "equal": a level reset from outside during the run (an ingredient file deleted) still ends
// it, instead of leaving a run that never ends and a machine that discards every key. A level
// held at the bottom of the range can fall no further, so the phase ends there as well.
bool Drawn(int32_t level, int32_t startLevel, int32_t total) {
    return int64_t{level} <= int64_t{startLevel} - total ||
           level == std::numeric_limits<int32_t>::min();
}

RunStep CleaningStep(ButtonDetectionData& button, IngredientSensingData& ingredients,
                     BackUpData& backup, ExecutionCommand& command, Reservations& reservations) {
    if (backup.cleaning == 0) backup.startWater = ingredients.water;
    backup.cleaning = 1;
    Draw(ingredients.water, kCleaningDrawPerStep);
    if (!Drawn(ingredients.water, backup.startWater, kCleaningTotal)) return RunStep::Going;
    command.executionCode = kCodeNone;
    button.mode = kModeNone;
    backup.cleaning = 0;
    RunEnded(reservations);
    return RunStep::Ended;
}

// One heating step of a hot run; true once the heating is over and the run goes on this tick.
bool HeatStep(BackUpData& backup, int& heatTicks) {
    if (backup.heating == kNotHeated) backup.heating = kHeating;
    ++heatTicks;
    if (heatTicks < kHeatingSteps) return false;
    backup.heating = kHeated;
    return true;
}

// One grinding step into an empty basket; the last one leaves ground coffee ready.
void GrindStep(IngredientSensingData& ingredients, BackUpData& backup) {
    backup.grinding = 1;
    Draw(ingredients.beans, kGrindingDrawPerStep);
    if (Drawn(ingredients.beans, backup.startBeans, kGrindingTotal)) {
        backup.grinding = 0;
        ingredients.powder = kBasketReady;
    }
}

// One step of water through the ready coffee; the last one leaves spent grounds.
void BrewStep(int32_t code, IngredientSensingData& ingredients, BackUpData& backup) {
    backup.extracting = 1;
    Draw(ingredients.water, CupSizeOfCode(code) / kExtractionSteps);
    if (Drawn(ingredients.water, backup.startWater, CupSizeOfCode(code))) {
        ingredients.powder = kBasketSpent;
    }
}

void EndExtraction(ButtonDetectionData& button, BackUpData& backup, ExecutionCommand& command,
                   Reservations& reservations, int& heatTicks) {
    ClearExtractionFlags(backup);
    heatTicks = 0;
    command.executionCode = kCodeNone;
    button.mode = kModeNone;
    RunEnded(reservations);
}

// Heating, grinding and extraction in that order; a phase that ends lets the next one take
// its first step in the same tick.
RunStep ExtractionStep(ButtonDetectionData& button, IngredientSensingData& ingredients,
                       BackUpData& backup, ExecutionCommand& command, Reservations& reservations,
                       int& heatTicks) {
    const int32_t code = command.executionCode;
    if (backup.brewing == 0) {
        backup.startBeans = ingredients.beans;
        backup.startWater = ingredients.water;
    }
    backup.brewing = 1;
    if (IsHotCode(code) && backup.heating != kHeated && !HeatStep(backup, heatTicks)) {
        return RunStep::Heating;
    }
    if (ingredients.powder == kBasketEmpty) GrindStep(ingredients, backup);
    if (ingredients.powder == kBasketReady) {
        BrewStep(code, ingredients, backup);
        if (ingredients.powder != kBasketSpent) return RunStep::Going;
    } else if (ingredients.powder == kBasketEmpty) {
        return RunStep::Going;  // still grinding
    }
    // Spent grounds, or a basket holding anything but empty or ready, can be neither ground
    // into nor brewed through: the run ends here, as a finished run does.
    EndExtraction(button, backup, command, reservations, heatTicks);
    return RunStep::Ended;
}

}  // namespace

void DropRefusedRequest(ButtonDetectionData& button, const ExecutionCommand& command) {
    if (WarningStands(command.warningCode)) button.mode = kModeNone;
}

void ExtractController() {}

void CleanController() {}

RunStep AdvanceRun(ButtonDetectionData& button, IngredientSensingData& ingredients,
                   BackUpData& backup, ExecutionCommand& command, Reservations& reservations,
                   int& heatTicks) {
    const int32_t code = command.executionCode;
    if (code == kCodeCleaning)
        return CleaningStep(button, ingredients, backup, command, reservations);
    if (IsExtractionCode(code)) {
        return ExtractionStep(button, ingredients, backup, command, reservations, heatTicks);
    }
    return RunStep::None;
}
