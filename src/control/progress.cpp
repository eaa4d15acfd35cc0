#include "control/progress.h"

#include <cstdint>
#include <limits>

#include "display/status.h"
#include "display/warning.h"
#include "state/state_files.h"

namespace {

constexpr int32_t kCleaningDraw = 50;    // ml a step
constexpr int32_t kCleaningTotal = 500;  // ml a run
constexpr int kHeatingSteps = 10;
constexpr int32_t kGrindingDraw = 2;    // g a step
constexpr int32_t kGrindingTotal = 10;  // g a run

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

// A run's end closes the reservation it came from; a front-panel run leaves both alone.
void CloseReservation(int& reservationState) {
    if (reservationState == kReservationRunning) reservationState = kReservationDone;
}

TickSave CleaningStep(ButtonDetectionData& button, ExecutionCommand& command,
                      IngredientSensingData& ingredients, BackUpData& backup,
                      int& cleanReservationState) {
    if (backup.cleaning == 0) backup.startWater = ingredients.water;
    backup.cleaning = 1;
    Draw(ingredients.water, kCleaningDraw);
    if (Drawn(ingredients.water, backup.startWater, kCleaningTotal)) {
        command.executionCode = 0;
        button.mode = 0;
        backup.cleaning = 0;
        CloseReservation(cleanReservationState);
    }
    return TickSave::BothFiles;
}

// Heating, grinding and extraction in that order; a phase that ends lets the next one take
// its first step in the same tick.
TickSave ExtractionStep(ButtonDetectionData& button, ExecutionCommand& command,
                        IngredientSensingData& ingredients, BackUpData& backup, int& heatTicks,
                        int& extractReservationState) {
    const int32_t code = command.executionCode;
    if (backup.brewing == 0) {
        backup.startBeans = ingredients.beans;
        backup.startWater = ingredients.water;
    }
    backup.brewing = 1;

    const bool hot = code <= 3;
    if (hot && backup.heating != 2) {
        if (backup.heating == 0) backup.heating = 1;
        ++heatTicks;
        // The progress file never holds a run still heating, but a supply or a D made just
        // before the run must not be lost if the process ends during the heating.
        if (heatTicks < kHeatingSteps) return TickSave::IngredientsOnly;
        backup.heating = 2;
    }

    if (ingredients.powder == 0) {
        backup.grinding = 1;
        Draw(ingredients.beans, kGrindingDraw);
        if (Drawn(ingredients.beans, backup.startBeans, kGrindingTotal)) {
            backup.grinding = 0;
            ingredients.powder = 1;
        }
    }

    const bool ends = [&] {
        if (ingredients.powder == 1) {
            const int32_t k = (code + 2) % 3;
            backup.extracting = 1;
            Draw(ingredients.water, 10 * (k + 1));
            if (!Drawn(ingredients.water, backup.startWater, 100 * (k + 1))) return false;
            ingredients.powder = 2;
            return true;
        }
        // A basket holding spent grounds (or anything but empty or ready) can be neither
        // ground into nor brewed through: the run ends here, as a finished run would.
        return ingredients.powder != 0;
    }();
    if (ends) {
        backup.brewing = 0;
        backup.heating = 0;
        backup.grinding = 0;
        backup.extracting = 0;
        heatTicks = 0;
        command.executionCode = 0;
        button.mode = 0;
        CloseReservation(extractReservationState);
    }
    return TickSave::BothFiles;
}

}  // namespace

void DropRefusedRequest(ButtonDetectionData& button, const ExecutionCommand& command) {
    if (command.warningCode >= 1 && command.warningCode <= 3) button.mode = 0;
}

void ExtractController() {}

void CleanController() {}

TickSave AdvanceRun(ButtonDetectionData& button, ExecutionCommand& command,
                    IngredientSensingData& ingredients, BackUpData& backup, int& heatTicks,
                    int& cleanReservationState, int& extractReservationState) {
    const int32_t code = command.executionCode;
    if (code == 7) return CleaningStep(button, command, ingredients, backup, cleanReservationState);
    if (code >= 1 && code <= 6) {
        return ExtractionStep(button, command, ingredients, backup, heatTicks,
                              extractReservationState);
    }
    return TickSave::BothFiles;
}

void DataUpdatingUnit(ButtonDetectionData& button, ExecutionCommand& command,
                      IngredientSensingData& ingredients, BackUpData& backup, int& heatTicks,
                      int& cleanReservationState, int& extractReservationState) {
    switch (AdvanceRun(button, command, ingredients, backup, heatTicks, cleanReservationState,
                       extractReservationState)) {
        case TickSave::IngredientsOnly: SaveIngredientFile(ingredients); break;
        case TickSave::BothFiles: SaveEndOfTick(ingredients, backup); break;
    }
}

// The panels show the state after this tick's step; the bells come last, and clearing the
// warning there lets every tick start without one.
void Commander(const std::tm& tickTime, ButtonDetectionData& button,
               IngredientSensingData& ingredients, BackUpData& backup, ExecutionCommand& command,
               int& heatTicks, int& cleanReservationState, int& extractReservationState) {
    DropRefusedRequest(button, command);
    ExtractController();
    CleanController();
    DataUpdatingUnit(button, command, ingredients, backup, heatTicks, cleanReservationState,
                     extractReservationState);
    MonitorController(tickTime, button, ingredients, backup, command);
    SpeakerController(command);
}
