// The whole layout as a person should see it after anything at all was typed or done to the
// terminal: the menu, an empty dialog area, the status panel with one value on each row, the
// warning panel empty or whole, nothing else anywhere, and the cursor at home.
#pragma once

#include <cstdio>
#include <string>

#include "console/rows.h"
#include "terminal_bench.h"

namespace bench {

inline const char* const kMenu[] = {
    "--------------MENU---------------",
    "   E Extract     추출",
    "   C Clean       청소",
    "   R Reservation 예약",
    "   S Supplement  재료보충",
    "   V Volume      농도설정",
    "   T Temperature 온도토글",
    "   D Dump Powder 커피가루 청소",
    "   Q Quit        종료",
    "---------------------------------",
};

inline constexpr const char* kPanelBorder = "---------------------------------";
inline constexpr const char* kWarningTop = "----------------WARNING DISPLAY----------------";
inline constexpr const char* kWarningBottom = "-----------------------------------------------";

// The label of each value row of the status panel, as the panel pads it (byte widths).
inline std::string PanelLabel(int row) {
    struct Label {
        int width;
        const char* text;
    };
    static const Label kLabels[] = {
        {25, "현재 시간"},      {25, "현재 상태"},
        {25, "선택 농도"},      {25, "선택 온도"},
        {24, "물 잔량"},        {25, "원두 잔량"},
        {27, "커피 가루 유무"}, {29, "커피 가루 청소 필요"},
        {27, "추출 예약 시간"}, {27, "청소 예약 시간"},
        {27, "커피 예약 농도"}, {27, "커피 예약 온도"},
    };
    const Label& label = kLabels[row - kClockRow];
    char padded[64];
    std::snprintf(padded, sizeof padded, "%*s ", label.width, label.text);
    return padded;
}

// What differs from the layout, one line per row; empty when the screen is exactly the layout.
inline std::string LayoutDifference(const TerminalBench& b) {
    std::string differences;
    const auto expect = [&](int row, bool ok, const std::string& wanted) {
        if (!ok)
            differences +=
                "row " + std::to_string(row) + ": \"" + b.Row(row) + "\", wanted " + wanted + "\n";
    };
    for (int row = kMenuArea.first; row <= kMenuArea.Last(); ++row) {
        expect(row, b.Row(row) == kMenu[row - kMenuArea.first], kMenu[row - kMenuArea.first]);
    }
    for (int row = kDialogArea.first; row <= kDialogArea.Last(); ++row) {
        expect(row, b.Row(row).empty(), "empty");
    }
    for (int row : {kStatusArea.After(), kWarningArea.After()}) {
        expect(row, b.Row(row).empty(), "empty");
    }
    const int top = kStatusArea.first;
    const int bottom = kStatusArea.Last();
    expect(top, b.Row(top) == "----------STATUS DISPLAY---------", "the panel's top");
    for (int row = kClockRow; row < bottom; ++row) {
        const std::string label = PanelLabel(row);
        const std::string text = b.Row(row);
        const bool ok = text.starts_with(label) && text.size() > label.size() &&
                        text.find(' ', label.size()) == std::string::npos;
        expect(row, ok, "\"" + label + "\" and one value");
    }
    expect(bottom, b.Row(bottom) == kPanelBorder, "the panel's bottom");
    const int warningTop = kWarningArea.first;
    const int message = warningTop + 1;
    const int warningBottom = kWarningArea.Last();
    const bool warning = !b.Row(warningTop).empty();
    expect(warningTop, !warning || b.Row(warningTop) == kWarningTop, "empty or the warning's top");
    expect(message, warning != b.Row(message).empty(), warning ? "a message" : "empty");
    expect(warningBottom,
           warning ? b.Row(warningBottom) == kWarningBottom : b.Row(warningBottom).empty(),
           "the warning's bottom or empty");
    if (b.Cursor() != std::make_pair(1, 1)) {
        differences += "cursor at " + std::to_string(b.Cursor().first) + "," +
                       std::to_string(b.Cursor().second) + "\n";
    }
    return differences;
}

// Reads output until the screen is the layout; false on timeout.
inline bool WaitForLayout(TerminalBench& b, double timeoutSeconds = 10) {
    return b.WaitFor([&] { return LayoutDifference(b).empty(); }, timeoutSeconds);
}

}  // namespace bench
