#include "state/record_text.h"

namespace {

// The longest decimal text of a 32-bit value: "-2147483648".
constexpr std::size_t kDecimalDigits = 11;

template <typename Record>
void FormatFields(std::string& text, Record record) {
    text.clear();
    for (const int32_t* field : RecordFields(record)) {
        if (!text.empty()) text += ' ';
        AppendDecimal(text, *field);
    }
}

}  // namespace

std::array<int32_t*, 9> RecordFields(ButtonDetectionData& b) {
    return {&b.mode,          &b.temperature,         &b.concentration,
            &b.cleanHour,     &b.cleanMinute,         &b.extractHour,
            &b.extractMinute, &b.reservedTemperature, &b.reservedConcentration};
}

std::array<int32_t*, 3> RecordFields(IngredientSensingData& i) {
    return {&i.water, &i.beans, &i.powder};
}

std::array<int32_t*, 7> RecordFields(BackUpData& p) {
    return {&p.brewing,  &p.heating,    &p.grinding,  &p.extracting,
            &p.cleaning, &p.startWater, &p.startBeans};
}

void AppendDecimal(std::string& text, int32_t value) {
    // The magnitude in 64 bits, so that the most negative value has one too.
    int64_t magnitude = value < 0 ? -int64_t{value} : int64_t{value};
    char digits[kDecimalDigits];
    std::size_t begin = kDecimalDigits;
    do {
        digits[--begin] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[--begin] = '-';
    text.append(digits + begin, kDecimalDigits - begin);
}

void FormatRecordInto(std::string& text, const ButtonDetectionData& button) {
    FormatFields(text, button);
}
void FormatRecordInto(std::string& text, const IngredientSensingData& ingredients) {
    FormatFields(text, ingredients);
}
void FormatRecordInto(std::string& text, const BackUpData& backup) { FormatFields(text, backup); }
