#include "control/redraw.h"

#include <cstdio>

#include "console/screen.h"
#include "console/signal_guards.h"
#include "display/status.h"
#include "display/warning.h"

std::string WholeScreenText(const Machine& m) {
    std::string text = kClearScreen;
    text += MenuText();
    text += m.screen.fileNotice;  // the notice of unreadable state files, if one stands
    // In the order a tick draws them: the warning panel first.
    if (m.screen.warningCode != 0) text += WarningPanelText(m.screen.warningCode);
    if (m.screen.panelDrawn) {
        const ScreenShown& shown = m.screen;
        text += StatusPanelText(shown.tickTime, shown.button, shown.ingredients, shown.backup);
    }
    return text;
}

void ShowWholeScreen(Machine& m) {
    const std::optional<WindowSize> window = OutputWindow();
    m.screen.layout = LayoutFits(window);
    std::fputs(m.screen.layout ? WholeScreenText(m).c_str() : SmallWindowText(*window).c_str(),
               stdout);
}

void RedrawWhatWasLost(Machine& m) {
    if (TakeRedrawRequest()) ShowWholeScreen(m);
    // In a window too small for the layout its message stands, with nothing at home to mend.
    if (m.screen.layout) HomeRepaint();
}
