// The rows of the fixed 33x50 screen, named once: the menu, the dialog area, the status panel
// and the warning panel, and the cursor moves that reach them. Every drawing starts and ends at
// home (row 1, column 1) and moves only by relative counts of rows, each made here from the
// rows it joins, so a row added to an area moves every count that depends on it. The size and
// the rows of the layout are these numbers only; each area's drawing asserts, when the program
// is built, that it has one line for each row of its area (the menu in console/screen.cpp, the
// dialogs in dialogs/, the panels in display/), and the areas must fill the screen.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

inline constexpr int kLayoutRows = 33;
inline constexpr int kLayoutColumns = 50;

// A band of whole rows, numbered from 1 at the top.
struct ScreenArea {
    int first;
    int rows;
    [[nodiscard]] constexpr int Last() const { return first + rows - 1; }
    // The row the cursor stands on once every row of the area has been written with its line end.
    [[nodiscard]] constexpr int After() const { return first + rows; }
};

inline constexpr ScreenArea kMenuArea{1, 10};
inline constexpr ScreenArea kDialogArea{kMenuArea.After(), 4};
inline constexpr ScreenArea kStatusArea{kDialogArea.After(), 14};
inline constexpr ScreenArea kWarningArea{kStatusArea.After() + 1, 3};  // a blank row between
static_assert(kWarningArea.After() == kLayoutRows, "the last row stays blank");

// The status panel's rows by what they show, between its top and bottom borders.
inline constexpr int kStatusTopRow = kStatusArea.first;
inline constexpr int kClockRow = kStatusArea.first + 1;
inline constexpr int kStateRow = kStatusArea.first + 2;
inline constexpr int kCupRow = kStatusArea.first + 3;
inline constexpr int kTemperatureRow = kStatusArea.first + 4;
inline constexpr int kWaterRow = kStatusArea.first + 5;
inline constexpr int kBeansRow = kStatusArea.first + 6;
inline constexpr int kBasketRow = kStatusArea.first + 7;
inline constexpr int kSpentRow = kStatusArea.first + 8;
inline constexpr int kExtractTimeRow = kStatusArea.first + 9;
inline constexpr int kCleanTimeRow = kStatusArea.first + 10;
inline constexpr int kReservedCupRow = kStatusArea.first + 11;
inline constexpr int kReservedTemperatureRow = kStatusArea.first + 12;
inline constexpr int kStatusBottomRow = kStatusArea.Last();
static_assert(kReservedTemperatureRow + 1 == kStatusBottomRow, "a value on every inner row");

// The warning panel's rows.
inline constexpr int kWarningTopRow = kWarningArea.first;
inline constexpr int kWarningMessageRow = kWarningArea.first + 1;
inline constexpr int kWarningBottomRow = kWarningArea.Last();

// The dialog area's rows, counted from its first.
constexpr int DialogRow(int n) { return kDialogArea.first + n; }

// A relative cursor move as fixed bytes, ESC [ n A (up) or ESC [ n B (down), made at compile
// time so a drawing pays nothing for it.
struct CursorMove {
    std::array<char, 8> bytes{};
    [[nodiscard]] constexpr const char* c_str() const { return bytes.data(); }
    [[nodiscard]] constexpr std::string_view View() const { return {bytes.data()}; }
};

constexpr CursorMove MoveRows(int rows, char direction) {
    CursorMove move;
    std::size_t at = 0;
    move.bytes[at++] = '\033';
    move.bytes[at++] = '[';
    if (rows >= 10) move.bytes[at++] = static_cast<char>('0' + rows / 10);
    move.bytes[at++] = static_cast<char>('0' + rows % 10);
    move.bytes[at++] = direction;
    return move;
}

// From home down to the start of `row`.
constexpr CursorMove DownTo(int row) { return MoveRows(row - 1, 'B'); }
// From the start of `row` up to home.
constexpr CursorMove UpHomeFrom(int row) { return MoveRows(row - 1, 'A'); }

// One row up, as a terminal's own short form (no count).
inline constexpr const char* kUpOneRow = "\033[A";
