// The machine's whole state: three records that have a state file each, the tick's decision,
// and the scalars the main loop keeps beside them. Field order is the order in the files.
#pragma once

#include <cstdint>
#include <ctime>

// What the operator has asked for: the front-panel request and settings, and both reservations.
struct ButtonDetectionData {
    // 0 none, 1 extraction, 2 cleaning, 3 reserved extraction, 4 reserved cleaning
    int32_t mode = 0;
    int32_t temperature = 0;      // 0 hot, 1 cold
    int32_t concentration = 200;  // cup size in ml: 100, 200 or 300
    int32_t cleanHour = -1;
    int32_t cleanMinute = -1;
    int32_t extractHour = -1;
    int32_t extractMinute = -1;
    int32_t reservedTemperature = -1;
    int32_t reservedConcentration = -1;

    bool operator==(const ButtonDetectionData&) const = default;
};

// What the machine holds: the tank, the hopper and the grounds basket.
struct IngredientSensingData {
    int32_t water = 0;   // ml
    int32_t beans = 0;   // g
    int32_t powder = 0;  // 0 empty, 1 ground coffee ready, 2 spent grounds

    bool operator==(const IngredientSensingData&) const = default;
};

// Progress of the run under way, and the levels it started from.
struct BackUpData {
    int32_t brewing = 0;
    int32_t heating = 0;  // 0 not heated, 1 heating, 2 heated
    int32_t grinding = 0;
    int32_t extracting = 0;
    int32_t cleaning = 0;
    int32_t startWater = 0;
    int32_t startBeans = 0;

    bool operator==(const BackUpData&) const = default;
};

// The decision of the current tick.
struct ExecutionCommand {
    int32_t executionCode = 0;  // 0 nothing, 1 to 6 an extraction variant, 7 cleaning
    int32_t warningCode = 0;    // 0 none, 1 water, 2 beans, 3 spent grounds

    bool operator==(const ExecutionCommand&) const = default;
};

// Reservation states.
inline constexpr int kReservationArmed = 0;
inline constexpr int kReservationRunning = 1;
inline constexpr int kReservationDone = 2;

// Everything the main loop owns, handed down by reference for the length of a call.
struct Machine {
    ButtonDetectionData button;
    IngredientSensingData ingredients;
    BackUpData backup;
    ExecutionCommand command;
    int cleanReservationState = kReservationArmed;
    int extractReservationState = kReservationArmed;
    int heatTicks = 0;
    int firstTick = 1;
    std::time_t tickMark = 0;  // whole seconds of the calendar clock
};

// A run is under way: keys are discarded and no request is considered.
inline bool RunUnderWay(const BackUpData& backup) {
    return backup.brewing != 0 || backup.cleaning != 0;
}
