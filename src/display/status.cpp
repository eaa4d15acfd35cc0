#include "display/status.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

// printf-style append: the panel's field widths count bytes, exactly as printf counts them.
[[gnu::format(printf, 2, 3)]] void Append(std::string& out, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length > 0) out.append(line, std::min(static_cast<std::size_t>(length), sizeof line - 1));
}

// Shown in place of a value that lies outside its domain; as wide as the value it stands for,
// so the next in-range value covers it whole.
constexpr const char* kUnknownWord = "--    ";  // a state word is six columns
constexpr const char* kUnknownTemperature = "--";
constexpr const char* kUnknownMark = "-";

const char* TemperatureWord(int32_t temperature, const char* unknown) {
    if (temperature == kHot) return "온";
    if (temperature == kCold) return "냉";
    return unknown;
}

const char* PresentMark(int32_t powder) {
    if (powder == kBasketReady) return "O";
    if (powder == kBasketEmpty || powder == kBasketSpent) return "X";
    return kUnknownMark;
}

void AppendTwoDigits(std::string& out, int32_t value, int32_t max) {
    if (value >= 0 && value <= max) {
        Append(out, "%02d", value);
    } else {
        out += "--";
    }
}

void AppendReservationTime(std::string& out, int32_t hour, int32_t minute) {
    AppendTwoDigits(out, hour, 23);
    out += ':';
    AppendTwoDigits(out, minute, 59);
    out += '\n';
}

}  // namespace

const char* StateWord(const BackUpData& p) {
    if (p.brewing == 0 && p.cleaning == 0) return "대기중";
    if (p.cleaning == 1) return "청소중";
    if (p.brewing == 1 && p.heating != kHeating && p.grinding == 0 && p.extracting == 0)
        return "준비중";
    if (p.heating == kHeating) return "가열중";
    if (p.grinding == 1) return "분쇄중";
    if (p.extracting == 1) return "추출중";
    return kUnknownWord;
}

std::string StatusPanelText(const std::tm& t, const ButtonDetectionData& b,
                            const IngredientSensingData& i, const BackUpData& p) {
    std::string out = "\033[14B";
    out += "----------STATUS DISPLAY---------\n";
    Append(out, "%25s %02d:%02d:%02d\n", "현재 시간", t.tm_hour, t.tm_min, t.tm_sec);
    Append(out, "%25s %s\n", "현재 상태", StateWord(p));
    Append(out, "%25s %dml\n", "선택 농도", b.concentration);
    Append(out, "%25s %s\n", "선택 온도", TemperatureWord(b.temperature, kUnknownTemperature));
    Append(out, "%24s %d/1000%-5s\n", "물 잔량", i.water, "ml");
    Append(out, "%25s %d/100%-5s\n", "원두 잔량", i.beans, "g");
    Append(out, "%27s %s\n", "커피 가루 유무", PresentMark(i.powder));
    Append(out, "%29s %s\n", "커피 가루 청소 필요", i.powder == kBasketSpent ? "O" : "X");
    Append(out, "%27s ", "추출 예약 시간");
    AppendReservationTime(out, b.extractHour, b.extractMinute);
    Append(out, "%27s ", "청소 예약 시간");
    AppendReservationTime(out, b.cleanHour, b.cleanMinute);
    Append(out, "%27s ", "커피 예약 농도");
    const int32_t reserved = b.reservedConcentration;
    if (reserved == 100 || reserved == 200 || reserved == 300) {
        Append(out, "%dml\n", reserved);
    } else {
        out += "--\n";
    }
    Append(out, "%27s %s\n", "커피 예약 온도", TemperatureWord(b.reservedTemperature, "--"));
    out += "---------------------------------\n";
    out += "\033[28A";
    return out;
}
