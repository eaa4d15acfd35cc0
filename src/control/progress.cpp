#include "control/progress.h"

#include <cstdint>
#include <limits>

#include "control/reservations.h"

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

// A step never draws what is not there: a level short of the step's amount (an ingredient
// file deleted during the run, or a run resumed from files that hold less) ends the run before
// the step, as a run ends that has drawn its total, and no level falls below 0.
bool Short(int32_t level, int32_t amount) { return level < amount; }

}  // namespace

RunStep CleanController(ButtonDetectionData& button, IngredientSensingData& ingredients,
                        BackUpData& backup, ExecutionCommand& command, Reservations& reservations) {
    if (backup.cleaning == 0) backup.startWater = ingredients.water;
    backup.cleaning = 1;
    const bool runsOut = Short(ingredients.water, kCleaningDrawPerStep);
    if (!runsOut) Draw(ingredients.water, kCleaningDrawPerStep);
    if (!runsOut && !Drawn(ingredients.water, backup.startWater, kCleaningTotal)) {
        return RunStep::Going;
    }
    command.executionCode = kCodeNone;
    button.mode = kModeNone;
    backup.cleaning = 0;
    RunEnded(reservations);
    return RunStep::Ended;
}

namespace {

// One heating step of a hot run; true once the heating is over and the run goes on this tick.
bool HeatStep(BackUpData& backup, int& heatTicks) {
    if (backup.heating == kNotHeated) backup.heating = kHeating;
    ++heatTicks;
    if (heatTicks < kHeatingSteps) return false;
    backup.heating = kHeated;
    return true;
}

// One grinding step into an empty basket; the last one leaves ground coffee ready. False, with
// nothing drawn, when the beans are short of the step.
bool GrindStep(IngredientSensingData& ingredients, BackUpData& backup) {
    if (Short(ingredients.beans, kGrindingDrawPerStep)) return false;
    backup.grinding = 1;
    Draw(ingredients.beans, kGrindingDrawPerStep);
    if (Drawn(ingredients.beans, backup.startBeans, kGrindingTotal)) {
        backup.grinding = 0;
        ingredients.powder = kBasketReady;
    }
    return true;
}

// One step of water through the ready coffee; the last one leaves spent grounds. False, with
// nothing drawn, when the water is short of the step: the grounds are spent if water has gone
// through them already.
bool BrewStep(int32_t code, IngredientSensingData& ingredients, BackUpData& backup) {
    const int32_t amount = CupSizeOfCode(code) / kExtractionSteps;
    if (Short(ingredients.water, amount)) {
        if (backup.extracting == 1) ingredients.powder = kBasketSpent;
        return false;
    }
    backup.extracting = 1;
    Draw(ingredients.water, amount);
    if (Drawn(ingredients.water, backup.startWater, CupSizeOfCode(code))) {
        ingredients.powder = kBasketSpent;
    }
    return true;
}

void EndExtraction(ButtonDetectionData& button, BackUpData& backup, ExecutionCommand& command,
                   Reservations& reservations, int& heatTicks) {
    ClearExtractionFlags(backup);
    heatTicks = 0;
    command.executionCode = kCodeNone;
    button.mode = kModeNone;
    RunEnded(reservations);
}

}  // namespace

// A phase that ends lets the next one take its first step in the same tick.
RunStep ExtractController(ButtonDetectionData& button, IngredientSensingData& ingredients,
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
    bool runsOut = false;
    if (ingredients.powder == kBasketEmpty) runsOut = !GrindStep(ingredients, backup);
    if (ingredients.powder == kBasketReady) {
        runsOut = !BrewStep(code, ingredients, backup);
        if (ingredients.powder != kBasketSpent && !runsOut) return RunStep::Going;
    } else if (ingredients.powder == kBasketEmpty && !runsOut) {
        return RunStep::Going;  // still grinding
    }
    // Spent grounds, or a basket holding anything but empty or ready, can be neither ground
    // into nor brewed through, and levels short of the step run out: the run ends here, as a
    // finished run does.
    EndExtraction(button, backup, command, reservations, heatTicks);
    return RunStep::Ended;
}

void DropRefusedRequest(ButtonDetectionData& button, const ExecutionCommand& command) {
    if (WarningStands(command.warningCode)) button.mode = kModeNone;
}

RunStep AdvanceRun(ButtonDetectionData& button, IngredientSensingData& ingredients,
                   BackUpData& backup, ExecutionCommand& command, Reservations& reservations,
                   int& heatTicks) {
    const int32_t code = command.executionCode;
    if (code == kCodeCleaning)
        return CleanController(button, ingredients, backup, command, reservations);
    if (IsExtractionCode(code)) {
        return ExtractController(button, ingredients, backup, command, reservations, heatTicks);
    }
    return RunStep::None;
}
