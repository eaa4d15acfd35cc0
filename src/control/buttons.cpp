#include "control/buttons.h"

#include "state/records.h"

int32_t ExtractButtonInterface() { return kModeExtract; }

int32_t CleaningButtonInterface() { return kModeClean; }

int32_t CupSizeButtonInterface(int32_t cupSize) {
    // The remainder keeps the sign of the value, so -1 gives 99; no value can overflow here.
    return cupSize % 300 + 100;
}

int32_t HotColdButtonInterface(int32_t temperature) {
    return (temperature & 1) == 0 ? kCold : kHot;
}
