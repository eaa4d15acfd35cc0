#include "control/keys.h"

#include <cctype>
#include <cstdio>
#include <iterator>

#include "console/clock.h"
#include "console/keyboard.h"
#include "control/buttons.h"
#include "control/redraw.h"
#include "dialogs/reservation.h"
#include "dialogs/supply.h"
#include "display/file_notice.h"

namespace {

struct KeyCommand {
    char key;  // upper case; the lower-case key does the same
    void (*act)(int key, Machine& machine);
    KeyOutcome outcome;
};

void Extract(int /*key*/, Machine& m) { m.button.mode = ExtractButtonInterface(); }
void Clean(int /*key*/, Machine& m) { m.button.mode = CleaningButtonInterface(); }
void CupSize(int /*key*/, Machine& m) {
    m.button.concentration = CupSizeButtonInterface(m.button.concentration);
}
void Temperature(int /*key*/, Machine& m) {
    m.button.temperature = HotColdButtonInterface(m.button.temperature);
}
void DumpPowder(int /*key*/, Machine& m) { m.ingredients.powder = kBasketEmpty; }
void Quit(int /*key*/, Machine& /*machine*/) {}

void Redraw(int /*key*/, Machine& m) { ShowWholeScreen(m); }

// The screen under an open dialog, for the dialog to draw itself over: whether the layout fits.
ScreenBehind ScreenUnder(Machine& m) {
    return [&m] {
        ShowWholeScreen(m);
        return m.screen.layout;
    };
}

// A dialog takes the dialog rows: a notice of unreadable state files there is blanked first,
// and the first tick after the dialog draws it again if it still holds.
void TakeDialogRows(Machine& m) {
    if (m.screen.fileNotice.empty()) return;
    std::fputs(FileNoticeClearText().c_str(), stdout);
    m.screen.fileNotice.clear();
}

// No tick runs while a dialog is open; the next one comes at the next change of the clock's
// second after it returns, so the panel's first redraw shows what the dialog changed. A window
// too small for the layout has no dialog area: there S and R do nothing at all (nothing is
// kept for later), and the message says that they work again once the window is large enough.
void Reserve(int key, Machine& m) {
    if (!m.screen.layout) return;
    TakeDialogRows(m);
    ReservationButtonInterface(key, m.button, ScreenUnder(m));
    m.tickMark = ClockNow().tv_sec;
}
void Supply(int key, Machine& m) {
    if (!m.screen.layout) return;
    TakeDialogRows(m);
    SupplyIngredient(key, m.ingredients, ScreenUnder(m));
    m.tickMark = ClockNow().tv_sec;
}

// clang-format off
constexpr KeyCommand kKeyTable[] = {
    {'E', Extract, KeyOutcome::Continue},
    {'C', Clean, KeyOutcome::Continue},
    {'R', Reserve, KeyOutcome::Continue},
    {'S', Supply, KeyOutcome::Continue},
    {'V', CupSize, KeyOutcome::Continue},
    {'T', Temperature, KeyOutcome::Continue},
    {'D', DumpPowder, KeyOutcome::Continue},
    {'Q', Quit, KeyOutcome::Quit},
    {kRedrawKey, Redraw, KeyOutcome::Continue},
};
// clang-format on

}  // namespace

KeyOutcome DispatchKey(int key, Machine& machine) {
    const int upper = std::toupper(static_cast<unsigned char>(key));
    for (const KeyCommand& command : kKeyTable) {
        if (command.key != upper) continue;
        command.act(key, machine);
        return command.outcome;
    }
    return KeyOutcome::Continue;
}
