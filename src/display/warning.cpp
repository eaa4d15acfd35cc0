#include "display/warning.h"

#include <unistd.h>

#include <array>
#include <cstdio>

namespace {

const char* Message(int code) {
    switch (code) {
        case kWarningWater: return "물이 부족하니 물을 보충하세요";
        case kWarningBeans: return "원두가 부족하니 원두 혹은 커피가루를 보충하세요";
        case kWarningSpentGrounds: return "남은 커피가루를 제거하세요";
        default: return "";
    }
}

void Bell() { std::fputc('\a', stdout); }

// Each bell reaches the terminal before the pause that follows it.
void Pause(useconds_t micros) {
    std::fflush(stdout);
    usleep(micros);
}

}  // namespace

const std::string& WarningPanelText(int code) {
    // Built once: the panels are constants, and a tick that shows one only copies its bytes.
    static const std::array<std::string, 4> panels = [] {
        std::array<std::string, 4> built;
        for (int c = 0; c < 4; ++c) {
            std::string& out = built[static_cast<std::size_t>(c)];
            out = "\033[29B";
            out += "----------------WARNING DISPLAY----------------\n";
            out += Message(c);
            out += '\n';
            out += "-----------------------------------------------\n";
            out += "\033[32A";
        }
        return built;
    }();
    const bool known = code >= kWarningWater && code <= kWarningSpentGrounds;
    return panels[known ? static_cast<std::size_t>(code) : 0];
}

void Sound1() { Bell(); }

void Sound2() {
    Bell();
    Pause(1000000);
    Bell();
    Pause(1000000);
    Bell();
}

void Sound3() {
    Bell();
    Pause(500000);
    Bell();
}

void SpeakerController(int32_t warningCode) {
    switch (warningCode) {
        case kWarningWater: Sound1(); break;
        case kWarningBeans: Sound2(); break;
        case kWarningSpentGrounds: Sound3(); break;
        default: break;
    }
}
