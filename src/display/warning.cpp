#include "display/warning.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>

#include "console/clock.h"
#include "console/rows.h"

namespace {

struct Warning {
    int32_t code;
    const char* message;
    BellPattern bells;
    void (*sound)();  // the design's routine for the pattern
};

const Warning kWarnings[] = {
    {kWarningWater, "물이 부족하니 물을 보충하세요", {1, 0}, Sound1},
    {kWarningBeans, "원두가 부족하니 원두 혹은 커피가루를 보충하세요", {3, 1000000}, Sound2},
    {kWarningSpentGrounds, "남은 커피가루를 제거하세요", {2, 500000}, Sound3},
};

const Warning* Find(int32_t code) {
    const auto* found = std::find_if(std::begin(kWarnings), std::end(kWarnings),
                                     [code](const Warning& w) { return w.code == code; });
    return found != std::end(kWarnings) ? found : nullptr;
}

std::string Panel(const char* message) {
    std::string out = DownTo(kWarningArea.first).c_str();
    out += "----------------WARNING DISPLAY----------------\n";
    out += message;
    out += '\n';
    out += "-----------------------------------------------\n";
    out += UpHomeFrom(kWarningArea.After()).c_str();
    return out;
}

}  // namespace

bool WarningStands(int32_t warningCode) { return Find(warningCode) != nullptr; }

BellPattern BellPatternOf(int32_t warningCode) {
    const Warning* w = Find(warningCode);
    return w != nullptr ? w->bells : BellPattern{};
}

const std::string& WarningPanelText(int32_t code) {
    // Built once: the panels are constants, and a tick that shows one only copies its bytes.
    static const std::string unknown = Panel("");
    static const std::array<std::string, std::size(kWarnings)> panels = [] {
        std::array<std::string, std::size(kWarnings)> built;
        for (std::size_t i = 0; i < built.size(); ++i) built[i] = Panel(kWarnings[i].message);
        return built;
    }();
    const Warning* w = Find(code);
    if (w == nullptr) return unknown;
    return panels[static_cast<std::size_t>(w - kWarnings)];
}

void RingBells(const BellPattern& pattern, void (*pause)(long micros)) {
    for (int bell = 0; bell < pattern.bells; ++bell) {
        if (bell > 0) {
            std::fflush(stdout);
            pause(pattern.pauseMicros);
        }
        std::fputc('\a', stdout);
    }
}

void Sound1() { RingBells(BellPatternOf(kWarningWater), PauseMicros); }
void Sound2() { RingBells(BellPatternOf(kWarningBeans), PauseMicros); }
void Sound3() { RingBells(BellPatternOf(kWarningSpentGrounds), PauseMicros); }

void SpeakerController(int32_t warningCode) {
    if (const Warning* w = Find(warningCode)) w->sound();
}
