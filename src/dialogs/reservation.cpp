#include "dialogs/reservation.h"

#include <cstdio>
#include <string>

#include "console/keyboard.h"
#include "console/screen.h"

namespace {

constexpr int kTimePromptColumns = 21;  // "추출예약 시간 설정 : " and "청소예약 시간 설정 : "

// Waits until `accept` maps a key to a value other than `none`; returns false at end of input.
template <typename Accept>
bool WaitForChoice(Accept accept, int32_t none, int32_t& value) {
    for (;;) {
        const int key = getch();
        if (key == EOF) return false;
        const int32_t chosen = accept(key);
        if (chosen == none) continue;
        value = chosen;
        return true;
    }
}

// Moves the cursor from `row` (11 to 15) down to row 15, where both paths end, so that an
// early end still closes on the right rows.
void MoveDownTo15(int row) {
    for (; row < 15; ++row) std::printf("\n");
}

// Blanks rows 11 to 14, and any rows a long time entry's echo ran into, then returns home.
void CloseDialog(int extraRows) {
    std::printf("\033[%dA", 4 + extraRows);
    for (int row = 0; row < 4 + extraRows; ++row) std::printf("%s\n", kBlankRow.c_str());
    std::printf("\033[%dA", 14 + extraRows);
}

// Writes the time prompt with its template and reads the time; the echo of the Enter leaves
// the cursor one row below the entry. False at end of input.
bool AskTime(const char* prompt, TimeEntry& time, int& extraRows) {
    std::printf("%s : __:__\b\b\b\b\b", prompt);
    std::string typed;
    time = ReadTime(stdin, &typed);
    extraRows = ExtraEchoRows(kTimePromptColumns, typed);
    return time.status != EntryStatus::EndOfInput;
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
    // The record changes only once the path is complete: input that ends half way leaves the
    // reservations as they were.
    ButtonDetectionData edited = button;
    int extraRows = 0;
    int32_t choice = 0;
    TimeEntry time;
    int row = 12;
    const auto choiceKey = [](int key) { return key == '1' || key == '2' ? key - '0' : 0; };

    if (!WaitForChoice(choiceKey, 0, choice)) {
        MoveDownTo15(row);
    } else if (choice == 1) {
        bool complete = AskTime("추출예약 시간 설정", time, extraRows);
        if (complete) {
            ++row;
            ApplyTime(time, edited.extractHour, edited.extractMinute);
            std::printf("%s\n", "예약 농도 설정 : 1.100ml 2.200ml 3.300ml");
            ++row;
            complete = WaitForChoice(ReservedConcentrationForKey, 0, edited.reservedConcentration);
        }
        if (complete) {
            std::printf("%s\n", "예약 온도 설정 : 1.온 2.냉");
            ++row;
            complete = WaitForChoice(ReservedTemperatureForKey, -1, edited.reservedTemperature);
        }
        MoveDownTo15(row);
        if (complete) button = edited;
    } else {
        const bool complete = AskTime("청소예약 시간 설정", time, extraRows);
        if (complete) {
            ApplyTime(time, edited.cleanHour, edited.cleanMinute);
            std::printf("\n\n");
            row = 15;
        }
        MoveDownTo15(row);
        if (complete) button = edited;
    }
    CloseDialog(extraRows);
}
