// Command selection at each idle tick: which request to take by priority and whether the
// ingredients allow it. Pure: records in, records out.
#pragma once

#include <cstdint>
#include <ctime>

#include "control/reservations.h"
#include "state/records.h"

// The selection of every tick after the first: nothing while a run is under way (the busy
// gate), otherwise the check of this tick's request.
void SelectCommand(const std::tm& tickTime, ButtonDetectionData& button,
                   const IngredientSensingData& ingredients, const BackUpData& backup,
                   ExecutionCommand& command, Reservations& reservations);

// Takes one request by priority: a cleaning reservation due now, else an extraction
// reservation due now, else whatever the front panel asked for.
void ReservationCheck(const std::tm& tickTime, ButtonDetectionData& button,
                      const IngredientSensingData& ingredients, ExecutionCommand& command,
                      Reservations& reservations);

// Routes a request to the check of its kind; a request of no known kind is left alone.
void ExecuteController(int32_t requestType, int32_t temperature, int32_t cupSize,
                       const IngredientSensingData& ingredients, ExecutionCommand& command);

// A cleaning draws 500 ml: accepted with the cleaning code, else the water warning.
void CleanCheck(const IngredientSensingData& ingredients, ExecutionCommand& command);

// An extraction needs an empty or ready basket, a cup's worth of water and 10 g of beans
// unless ground coffee is ready; accepted with its code from temperature and cup size.
void ExtractCheck(int32_t temperature, int32_t cupSize, const IngredientSensingData& ingredients,
                  ExecutionCommand& command);
