#include "dialogs/reservation.h"

#include <cstdio>
#include <string>

#include "console/input_stream.h"
#include "console/rows.h"
#include "dialogs/dialog_area.h"

namespace {

// The rows of the longest path, the extraction's: the choice, the time, the cup size and the
// temperature. The dialog area is as tall as it.
constexpr int kDialogRows = 4;
static_assert(kDialogRows == kDialogArea.rows, "the dialog area holds the reservation dialog");

constexpr int kTimePromptColumns = 21;  // "추출예약 시간 설정 : " and "청소예약 시간 설정 : "

// Writes the time prompt with its template and reads the time; the echo of the Enter leaves
// the cursor one row below the entry.
TimeEntry AskTime(DialogArea& area, const char* prompt) {
    area.Prompt(std::string(prompt) + " : __:__\b\b\b\b\b");
    area.TakeEntry(kTimePromptColumns);
    return ReadTime(StandardInput());
}

// The extraction path. The record changes only once the path is complete, so input that ends
// at a key wait leaves the reservation as it was; a time that the end of input itself ended
// is taken, as formatted input takes it, and the dialog then closes.
void ReserveExtraction(DialogArea& area, ButtonDetectionData& button) {
    const TimeEntry time = AskTime(area, "추출예약 시간 설정");
    if (time.inputEnded) {
        ApplyTime(time, button.extractHour, button.extractMinute);
        return;
    }
    ButtonDetectionData edited = button;
    ApplyTime(time, edited.extractHour, edited.extractMinute);
    area.Row("예약 농도 설정 : 1.100ml 2.200ml 3.300ml");
    const int cupSize = area.WaitForKey("123");
    if (cupSize == EOF) return;
    edited.reservedConcentration = ReservedCupSizeForKey(cupSize);
    area.Row("예약 온도 설정 : 1.온 2.냉");
    const int temperature = area.WaitForKey("12");
    if (temperature == EOF) return;
    edited.reservedTemperature = ReservedTemperatureForKey(temperature);
    button = edited;
}

// The cleaning path: the time read is stored, however its entry ended. Its two rows below the
// entry stay empty, so that it ends on the row where the extraction path ends.
void ReserveCleaning(DialogArea& area, ButtonDetectionData& button) {
    const TimeEntry time = AskTime(area, "청소예약 시간 설정");
    ApplyTime(time, button.cleanHour, button.cleanMinute);
}

}  // namespace

void ApplyTime(const TimeEntry& time, int32_t& hour, int32_t& minute) {
    if (time.hasHour) hour = time.hour;
    if (time.hasMinute) minute = time.minute;
}

int32_t ReservedCupSizeForKey(int key) { return key >= '1' && key <= '3' ? (key - '0') * 100 : 0; }

int32_t ReservedTemperatureForKey(int key) { return key == '1' || key == '2' ? key - '1' : -1; }

void ReservationButtonInterface(int /*key*/, ButtonDetectionData& button,
                                const ScreenBehind& behind) {
    DialogArea area(behind);
    area.Open("1.추출예약 2.청소예약");
    switch (area.WaitForKey("12")) {
        case '1': ReserveExtraction(area, button); break;
        case '2': ReserveCleaning(area, button); break;
        default: break;  // input ended at the choice
    }
    // Rows not written are passed over with line ends, so both paths, and an early end, close
    // from row 15.
    area.Close(kDialogRows);
}
