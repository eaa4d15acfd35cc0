#include "display/warning.h"

#include <unistd.h>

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

std::string WarningPanelText(int code) {
    std::string out = "\033[29B";
    out += "----------------WARNING DISPLAY----------------\n";
    out += Message(code);
    out += '\n';
    out += "-----------------------------------------------\n";
    out += "\033[32A";
    return out;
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
