/*
 * Turns a warning code into the bytes of its panel and into its bells. Both paths look the code up
 * on their own through FindWarning, so they can run in either order; a code without a row gives
 * the panel with an empty message, and silence.
 */
#include "display/warning.h"

#include <array>
#include <cstdio>
#include <iterator>
#include <type_traits>

#include "console/rows.h"

namespace {

// The panel's rows, top to bottom: its borders around the warning's message.
constexpr const char* kTopBorder = "----------------WARNING DISPLAY----------------";
constexpr const char* kBottomBorder = "-----------------------------------------------";

std::string Panel(const char* message) {
    const char* const rows[] = {kTopBorder, message, kBottomBorder};
    static_assert(std::extent_v<decltype(rows)> == kWarningArea.rows, "one line for each row");
    std::string out = DownTo(kWarningArea.first).c_str();
    for (const char* row : rows) {
        out += row;
        out += '\n';
    }
    out += UpHomeFrom(kWarningArea.After()).c_str();
    return out;
}

}  // namespace

const std::string& WarningPanelText(int32_t code) {
    // Built once: the panels are constants, and a tick that shows one only copies its bytes.
    static const std::string unknown = Panel("");
    static const std::array<std::string, std::size(kWarnings)> panels = [] {
        std::array<std::string, std::size(kWarnings)> built;
        for (std::size_t i = 0; i < built.size(); ++i) built[i] = Panel(kWarnings[i].message);
        return built;
    }();
    const Warning* w = FindWarning(code);
    if (w == nullptr) return unknown;
    // The distance of w from the table's start is its row index, and panels was filled in that
    // same order: the third row gives panels[2].
    return panels[static_cast<std::size_t>(w - kWarnings)];
}

void RingBells(const BellPattern& pattern, void (*pause)(long micros)) {
    for (int bell = 0; bell < pattern.bells; ++bell) {
        // Pauses fall only between bells, so three bells take two pauses. Without the flush,
        // buffered bells would sound together after the waiting; the last one stays in the stream
        // until a later flush.
        if (bell > 0) {
            std::fflush(stdout);
            pause(pattern.pauseMicros);
        }
        std::fputc('\a', stdout);
    }
}

void SpeakerController(int32_t warningCode, void (*pause)(long micros)) {
    if (const Warning* w = FindWarning(warningCode)) RingBells(w->bells, pause);
}
