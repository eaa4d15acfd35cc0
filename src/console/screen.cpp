#include "console/screen.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <string>

namespace {

constexpr const char* kMenuLines[] = {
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
static_assert(std::size(kMenuLines) == kMenuArea.rows, "one line for each row of the menu");

// The layout's size in words: "33" and "50".
std::string RowsText() { return std::to_string(kLayoutRows); }
std::string ColumnsText() { return std::to_string(kLayoutColumns); }

}  // namespace

bool ScreenSetUp() {
    std::fputs(kClearScreen, stdout);
    // The terminal's window operation 8: resize the text area to these rows and columns.
    std::fputs(("\033[8;" + RowsText() + ";" + ColumnsText() + "t").c_str(), stdout);
    // The terminal acts on the request before the window is measured, as far as it will.
    std::fflush(stdout);
    const std::optional<WindowSize> window = OutputWindow();
    if (!LayoutFits(window)) {
        std::fputs(SmallWindowText(*window).c_str(), stdout);
        return false;
    }
    printMenu();
    return true;
}

std::string MenuText() {
    std::string menu;
    for (const char* line : kMenuLines) {
        menu += line;
        menu += '\n';
    }
    menu += UpHomeFrom(kMenuArea.After()).c_str();
    return menu;
}

void printMenu() { std::fputs(MenuText().c_str(), stdout); }

void HomeRepaint() { std::fputs("\b-\b", stdout); }

const std::string& WarningWipeText() {
    static const std::string wipe = [] {
        std::string text = DownTo(kWarningArea.first).c_str();
        for (int row = 0; row < kWarningArea.rows; ++row) text += kBlankRow + '\n';
        return text + UpHomeFrom(kWarningArea.After()).c_str();
    }();
    return wipe;
}

void ExitClear() {
    std::fputs(kClearScreen, stdout);
    std::fflush(stdout);
}

std::optional<WindowSize> OutputWindow() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
        return std::nullopt;
    }
    return WindowSize{size.ws_row, size.ws_col};
}

bool LayoutFits(const std::optional<WindowSize>& window) {
    return !window || (window->rows >= kLayoutRows && window->cols >= kLayoutColumns);
}

std::string FittedToColumns(const std::string& line, int columns) {
    int used = 0;
    std::size_t end = 0;
    while (end < line.size()) {
        const auto lead = static_cast<unsigned char>(line[end]);
        const std::size_t bytes = lead < 0xc0 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        const int width = bytes >= 3 ? 2 : 1;
        if (used + width > columns) break;
        used += width;
        end += bytes;
    }
    return line.substr(0, end);
}

std::string SmallWindowText(WindowSize window) {
    const std::string has = std::to_string(window.rows) + "x" + std::to_string(window.cols);
    const std::string lines[] = {
        "창이 작습니다: " + RowsText() + "행 " + ColumnsText() + "열이 필요합니다",
        "Too small: needs " + RowsText() + " rows x " + ColumnsText() + " columns",
        "지금 창 / window now: " + has,
        "S와 R은 창이 충분히 커지면 다시 됩니다",
        "S, R work again once it is large enough",
    };
    // Cut to the window, so that nothing wraps or scrolls the first line away: as many lines as
    // it has rows, each as much as fits its width, and no line end after the last.
    std::string text = kClearScreen;
    int row = 0;
    for (const std::string& line : lines) {
        if (row == window.rows) break;
        if (row++ > 0) text += '\n';
        text += FittedToColumns(line, window.cols);
    }
    text += "\033[H";
    return text;
}

int EchoColumns() {
    const std::optional<WindowSize> window = OutputWindow();
    return window ? window->cols : kLayoutColumns;
}
