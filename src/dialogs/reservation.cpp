#include "dialogs/reservation.h"

#include <cstdio>

#include "console/input_stream.h"
#include "dialogs/dialog_area.h"

namespace {

constexpr int kDialogRows = 4;  // rows 11 to 14
constexpr int kTimePromptColumns = 21;  // "추출예약 시간 설정 : " and "청소예약 시간 설정 : "

// Moves the cursor from `row` (11 to 15) down to row 15, where both paths end, so that an
// early end still closes on the right rows.
void MoveDownTo15(int row) {
    for (; row < 15; ++row) std::printf("\n");
}

// The typed time and where its entry left the cursor.
struct AskedTime {
    TimeEntry time;
    int extraRows = 0;
    int row = 13;  // the row below the entry
};

// Writes the time prompt with its template and reads the time; the echo of the Enter leaves
// the cursor one row below the entry.
AskedTime AskTime(const char* prompt) {
    std::printf("%s : __:__\b\b\b\b\b", prompt);
    const EntryLine line = TakeEntryLine(kTimePromptColumns);
    AskedTime asked;
    asked.time = ReadTime(StandardInput());
    asked.extraRows = line.extraRows;
    asked.row = line.endedEarly ? 12 : 13;
    return asked;
}

// The extraction path. The record changes only once the path is complete, so input that ends
// at a key wait leaves the reservation as it was; a time that the end of input itself ended
// is taken, as formatted input takes it, and the dialog then closes. Returns the echo's rows.
int ReserveExtraction(ButtonDetectionData& button) {
    const AskedTime asked = AskTime("추출예약 시간 설정");
    int row = asked.row;
    if (asked.time.inputEnded) {
        ApplyTime(asked.time, button.extractHour, button.extractMinute);
        MoveDownTo15(row);
        return asked.extraRows;
    }
    ButtonDetectionData edited = button;
    ApplyTime(asked.time, edited.extractHour, edited.extractMinute);
    std::printf("%s\n", "예약 농도 설정 : 1.100ml 2.200ml 3.300ml");
    ++row;
    const int strength = WaitForKeyIn("123");
    if (strength != EOF) {
        edited.reservedConcentration = ReservedConcentrationForKey(strength);
        std::printf("%s\n", "예약 온도 설정 : 1.온 2.냉");
        ++row;
        const int temperature = WaitForKeyIn("12");
        if (temperature != EOF) {
            edited.reservedTemperature = ReservedTemperatureForKey(temperature);
            button = edited;
        }
    }
    MoveDownTo15(row);
    return asked.extraRows;
}

// The cleaning path: the time read is stored, however its entry ended.
int ReserveCleaning(ButtonDetectionData& button) {
    const AskedTime asked = AskTime("청소예약 시간 설정");
    ApplyTime(asked.time, button.cleanHour, button.cleanMinute);
    MoveDownTo15(asked.row);
    return asked.extraRows;
}

}  // namespace

void ApplyTime(const TimeEntry& time, int32_t& hour, int32_t& minute) {
    if (time.hasHour) hour = time.hour;
    if (time.hasMinute) minute = time.minute;
}

int32_t ReservedConcentrationForKey(int key) {
    return key >= '1' && key <= '3' ? (key - '0') * 100 : 0;
}

int32_t ReservedTemperatureForKey(int key) { return key == '1' || key == '2' ? key - '1' : -1; }

void ReservationButtonInterface(int /*key*/, ButtonDetectionData& button) {
    std::printf("\033[10B%s\n", "1.추출예약 2.청소예약");
    int extraRows = 0;
    switch (WaitForKeyIn("12")) {
        case '1': extraRows = ReserveExtraction(button); break;
        case '2': extraRows = ReserveCleaning(button); break;
        default: MoveDownTo15(12); break;  // input ended at the choice
    }
    CloseDialog(kDialogRows, extraRows);
}
