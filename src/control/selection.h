// Command selection at each idle tick: which request to take by priority, whether the
// ingredients allow it, and the life of the two reservation states.
#pragma once

#include <cstdint>
#include <ctime>

#include "state/records.h"

// The extraction code of a temperature and cup size; 0 for settings outside the table.
int32_t ExtractionCode(int32_t temperature, int32_t cupSize);

// Stage 3: a reservation that has ended is armed again once the clock has left its minute.
void ReArmReservations(const std::tm& tickTime, const ButtonDetectionData& button,
                       int& cleanReservationState, int& extractReservationState);

// Stage 6: start-up recovery on the first tick; later, unless a run is under way, the check
// of this tick's request.
void ModeHandler(ButtonDetectionData& button, IngredientSensingData& ingredients,
                 BackUpData& backup, const std::tm& tickTime, ExecutionCommand& command,
                 int& cleanReservationState, int& extractReservationState, int firstTick);

// Takes one request by priority: a cleaning reservation due now, else an extraction
// reservation due now, else whatever the front panel asked for.
void ReservationCheck(ButtonDetectionData& button, const IngredientSensingData& ingredients,
                      const std::tm& tickTime, ExecutionCommand& command,
                      int& cleanReservationState, int& extractReservationState);

// Routes a request to the check of its kind; a request of no known kind is left alone.
void ExecuteController(int32_t requestType, int32_t temperature, int32_t cupSize,
                       const IngredientSensingData& ingredients, ExecutionCommand& command);

// A cleaning draws 500 ml: accepted with code 7, else warning 1.
void CleanCheck(int32_t water, ExecutionCommand& command);

// An extraction needs an empty or ready basket, a cup's worth of water and 10 g of beans
// unless ground coffee is ready; accepted with its code from temperature and cup size.
void ExtractCheck(const IngredientSensingData& ingredients, int32_t temperature, int32_t cupSize,
                  ExecutionCommand& command);
