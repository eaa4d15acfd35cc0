// The machine's records: three that have a state file each, the tick's decision, the scalars a
// tick steps over beside them, and the named codes they hold.
// Field order is the order in the files; every field is a signed 32-bit integer there.
//
// Words used for one thing each, here and in the code:
//   button record      ButtonDetectionData, what the operator has asked for
//   ingredient record  IngredientSensingData, what the machine holds
//   progress record    BackUpData, the run under way and the levels it started from
//   cup size           in ml, 100, 200 or 300: `cupSize` in the code, `concentration` and
//                      `reservedConcentration` as the record's fields (the files' and the
//                      design's names); "Volume" and 농도 on the screen
//   grounds basket     `powder`: empty, ground coffee ready, or spent grounds
//   run                an extraction or a cleaning, from the tick its check accepts it to the
//                      tick its last step ends it
//
// The routines over these records take their parameters in one order: the tick time, then plain
// values (a flag, a code, an amount), then the records they read or change in the order
// ControllerRecords declares them (button, ingredients, progress, command, reservations, heating
// steps); what they fill in for the caller (a tick's outcome) comes last.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "state/warnings.h"

// --- Codes ---

// `mode`: the request standing in the button record.
inline constexpr int32_t kModeNone = 0;
inline constexpr int32_t kModeExtract = 1;  // with the front-panel settings
inline constexpr int32_t kModeClean = 2;
inline constexpr int32_t kModeReservedExtract = 3;  // with the reserved settings
inline constexpr int32_t kModeReservedClean = 4;

// `temperature` and `reservedTemperature`.
inline constexpr int32_t kHot = 0;
inline constexpr int32_t kCold = 1;

// `powder`: the grounds basket.
inline constexpr int32_t kBasketEmpty = 0;
inline constexpr int32_t kBasketReady = 1;  // ground coffee, freshly ground or put in
inline constexpr int32_t kBasketSpent = 2;  // spent grounds that must be removed

// `heating`.
inline constexpr int32_t kNotHeated = 0;
inline constexpr int32_t kHeating = 1;
inline constexpr int32_t kHeated = 2;

// `executionCode`: 1 to 6 the extraction variants, hot 100/200/300 ml then cold; 7 cleaning.
inline constexpr int32_t kCodeNone = 0;
inline constexpr int32_t kCodeFirstExtraction = 1;
inline constexpr int32_t kCodeLastExtraction = 6;
inline constexpr int32_t kCodeCleaning = 7;

// `warningCode`: its codes and the table of the warnings are in state/warnings.h.

// The state of a reservation. It lives in memory only: no file holds it.
enum class ReservationState {
    Armed = 0,
    Running = 1,  // its run was accepted and is under way
    Done = 2,     // its run ended; armed again after its minute
};

// --- What a run draws ---
inline constexpr int32_t kCleaningDrawPerStep = 50;  // ml
inline constexpr int32_t kCleaningTotal = 500;       // ml, so ten steps
inline constexpr int kHeatingSteps = 10;
inline constexpr int32_t kGrindingDrawPerStep = 2;  // g
inline constexpr int32_t kGrindingTotal = 10;       // g, so five steps
inline constexpr int32_t kExtractionSteps = 10;     // a cup runs through in ten steps

// --- Records ---

// What the operator has asked for: the front-panel request and settings, and both reservations.
struct ButtonDetectionData {
    int32_t mode = kModeNone;
    int32_t temperature = kHot;
    int32_t concentration = 200;
    int32_t cleanHour = -1;  // -1: no reservation
    int32_t cleanMinute = -1;
    int32_t extractHour = -1;
    int32_t extractMinute = -1;
    int32_t reservedTemperature = -1;
    int32_t reservedConcentration = -1;

    bool operator==(const ButtonDetectionData&) const = default;
};

// What the tank and the hopper hold when full.
inline constexpr int32_t kWaterCapacity = 1000;  // ml
inline constexpr int32_t kBeansCapacity = 100;   // g

// What the machine holds: the tank, the hopper and the grounds basket.
struct IngredientSensingData {
    int32_t water = 0;  // ml
    int32_t beans = 0;  // g
    int32_t powder = kBasketEmpty;

    bool operator==(const IngredientSensingData&) const = default;
};

// Progress of the run under way, and the levels it started from.
struct BackUpData {
    int32_t brewing = 0;  // 1 during an extraction
    int32_t heating = kNotHeated;
    int32_t grinding = 0;
    int32_t extracting = 0;
    int32_t cleaning = 0;  // 1 during a cleaning
    int32_t startWater = 0;
    int32_t startBeans = 0;

    bool operator==(const BackUpData&) const = default;
};

// The progress record with no extraction under way; a cleaning's flag and the start levels stay.
inline void ClearExtractionFlags(BackUpData& backup) {
    backup.brewing = 0;
    backup.heating = kNotHeated;
    backup.grinding = 0;
    backup.extracting = 0;
}

// The decision of the current tick.
struct ExecutionCommand {
    int32_t executionCode = kCodeNone;
    int32_t warningCode = kWarningNone;

    bool operator==(const ExecutionCommand&) const = default;
};

// Where the run under way came from: the reservation it closes when it ends, if any.
enum class RunOrigin { None, FrontPanel, CleanReservation, ExtractReservation };

// The states of the two reservations and the origin of the run under way; they live in memory
// only (the button file's mode names the origin of a saved run).
struct Reservations {
    ReservationState clean = ReservationState::Armed;
    ReservationState extract = ReservationState::Armed;
    RunOrigin origin = RunOrigin::None;

    bool operator==(const Reservations&) const = default;
};

// What one tick steps over: the records and the scalars the controller's decisions read and
// change. Nothing here touches a file or the terminal.
struct ControllerRecords {
    ButtonDetectionData button;
    IngredientSensingData ingredients;
    BackUpData backup;
    ExecutionCommand command;
    Reservations reservations;
    int heatTicks = 0;  // heating steps taken in the current hot run
    int firstTick = 1;

    bool operator==(const ControllerRecords&) const = default;
};

// The state files as the start-up load found them: the bytes of each, nullopt for a file that
// is missing or is no regular file.
struct StateFileTexts {
    std::optional<std::string> button;
    std::optional<std::string> ingredients;
    std::optional<std::string> backup;

    bool operator==(const StateFileTexts&) const = default;
};

// --- Predicates over the codes ---

// A run is under way: keys are discarded and no request is considered.
inline bool RunUnderWay(const BackUpData& backup) {
    return backup.brewing != 0 || backup.cleaning != 0;
}

inline bool IsExtractionCode(int32_t code) {
    return code >= kCodeFirstExtraction && code <= kCodeLastExtraction;
}

inline bool IsHotCode(int32_t code) { return code >= kCodeFirstExtraction && code <= 3; }

// The water an extraction code draws in all: 100, 200 or 300 ml.
inline int32_t CupSizeOfCode(int32_t code) { return 100 * ((code - kCodeFirstExtraction) % 3 + 1); }

// One of the three cup sizes, 100, 200 or 300 ml.
inline bool IsCupSize(int32_t ml) { return ml == 100 || ml == 200 || ml == 300; }

// The extraction code of a temperature and cup size; kCodeNone for settings off the table.
inline int32_t ExtractionCode(int32_t temperature, int32_t cupSize) {
    if (temperature != kHot && temperature != kCold) return kCodeNone;
    if (!IsCupSize(cupSize)) return kCodeNone;
    return kCodeFirstExtraction + 3 * temperature + (cupSize / 100 - 1);
}
