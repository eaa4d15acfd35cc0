#include "console/screen.h"

#include <cstdio>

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

}  // namespace

void ScreenSetUp() {
    std::fputs(kClearScreen, stdout);
    std::fputs("\033[8;33;50t", stdout);
    printMenu();
}

void printMenu() {
    std::string menu;
    for (const char* line : kMenuLines) {
        menu += line;
        menu += '\n';
    }
    menu += "\033[10A";
    std::fputs(menu.c_str(), stdout);
}

void HomeRepaint() { std::fputs("\b-\b", stdout); }

void WarningWipe() {
    std::string wipe = "\033[29B";
    for (int row = 0; row < 3; ++row) wipe += kBlankRow + '\n';
    wipe += "\033[32A";
    std::fputs(wipe.c_str(), stdout);
}

void ExitClear() {
    std::fputs(kClearScreen, stdout);
    std::fflush(stdout);
}
