// Steps the dialog tests share: the dialogs' own lines, the panel rows they change, and the
// waits that let each typed entry reach the terminal while it is in line mode.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/rows.h"
#include "frame_log.h"
#include "terminal_bench.h"

namespace bench {

inline constexpr const char* kSupplyChoice = "1.물보충 2.원두보충 3.커피가루보충";
inline constexpr const char* kWaterPrompt = "보충할 물의 양(ml) :";
inline constexpr const char* kBeansPrompt = "보충할 원두 양(g) :";
inline constexpr const char* kWaterRefusal = "물은 최대 1000ml까지만 보충할 수 있습니다.";
inline constexpr const char* kBeansRefusal = "원두는 최대 100g까지만 보충할 수 있습니다.";
inline constexpr const char* kGroundCoffeeQuestion = "커피가루를 보충합니까? (y/n)";
inline constexpr const char* kReservationChoice = "1.추출예약 2.청소예약";
inline constexpr const char* kExtractTimePrompt = "추출예약 시간 설정 : __:__";
inline constexpr const char* kCleanTimePrompt = "청소예약 시간 설정 : __:__";
inline constexpr const char* kStrengthLine = "예약 농도 설정 : 1.100ml 2.200ml 3.300ml";
inline constexpr const char* kTemperatureLine = "예약 온도 설정 : 1.온 2.냉";

inline std::string WaterRow(int water) {
    return "              물 잔량 " + std::to_string(water) + "/1000ml";
}
inline std::string BeansRow(int beans) {
    return "            원두 잔량 " + std::to_string(beans) + "/100g";
}
inline std::string GroundCoffeeRow(const char* mark) {
    return std::string("       커피 가루 유무 ") + mark;
}
inline std::string SpentGroundsRow(const char* mark) {
    return std::string("  커피 가루 청소 필요 ") + mark;
}
inline std::string ExtractTimeRow(const char* time) {
    return std::string("       추출 예약 시간 ") + time;
}
inline std::string CleanTimeRow(const char* time) {
    return std::string("       청소 예약 시간 ") + time;
}
inline std::string ReservedStrengthRow(const char* value) {
    return std::string("       커피 예약 농도 ") + value;
}
inline std::string ReservedTemperatureRow(const char* value) {
    return std::string("       커피 예약 온도 ") + value;
}

// Waits for the first panel: keys before the first tick would be undone by the start-up load.
inline void WaitForFirstPanel(TerminalBench& b) {
    ASSERT_TRUE(b.WaitForRowContaining(kClockRow, "현재 시간")) << "no first tick";
    ASSERT_TRUE(b.WaitForTicks(1));
}

// Sends keys once the simulator waits for one, so that the terminal does not echo them.
inline void SendKeys(TerminalBench& b, const char* keys) {
    ASSERT_TRUE(b.WaitForKeyRead()) << "not waiting for a key";
    b.Send(keys);
}

// Sends a key and waits until `row` shows `text`: the dialog has written it and waits.
inline void KeyThenRow(TerminalBench& b, const char* key, int row, const std::string& text) {
    SendKeys(b, key);
    ASSERT_TRUE(b.WaitForRow(row, text)) << "after key " << key;
}

// Types an entry on `row` the way a person does: the text, its echo on the screen, then Enter.
// Waiting for the echo keeps a later wait from seeing the screen as it stood before the entry.
inline void TypeLine(TerminalBench& b, const std::string& text, int row = 12) {
    b.Send(text);
    ASSERT_TRUE(b.WaitFor([&] { return b.Row(row).find(text) != std::string::npos; }))
        << "no echo of " << text;
    b.Send("\r");
}

// Everything the simulator has written since it was made, to count what a dialog wrote.
class OutputLog {
public:
    explicit OutputLog(TerminalBench& b) {
        b.OnOutput([this](std::string_view bytes) { text_.append(bytes); });
    }
    int Count(std::string_view needle) const { return Occurrences(text_, needle); }

private:
    std::string text_;
};

// The rows outside the dialog area as the panel left them: menu, panel, empty rows.
inline std::string RowsOutsideDialog(const TerminalBench& b) {
    std::string rows;
    for (int row = 1; row <= kRows; ++row) {
        if (row >= 11 && row <= 14) continue;
        if (row == 16) continue;  // the clock
        rows += b.Row(row) + "\n";
    }
    return rows;
}

// The dialog area is blank and the cursor rests at home.
inline void ExpectDialogClosed(const TerminalBench& b) {
    for (int row = 11; row <= 14; ++row) EXPECT_EQ(b.Row(row), "") << "row " << row;
    EXPECT_EQ(b.Cursor(), std::make_pair(1, 1));
}

}  // namespace bench
