#include "state/record_text.h"

namespace {

// The fields go to a buffer on the stack and reach the kept string in one copy.
template <typename Record>
void FormatFields(std::string& text, Record record) {
    const auto fields = RecordFields(record);
    char buffer[std::tuple_size_v<decltype(fields)> * (kDecimalBytes + 1)];
    char* end = buffer;
    for (const int32_t* field : fields) {
        if (end != buffer) *end++ = ' ';
        end = WriteDecimal(end, *field);
    }
    text.assign(buffer, end);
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

char* WriteDecimal(char* at, int32_t value) {
    // The magnitude without the sign, unsigned, so that the most negative value has one too.
    uint32_t magnitude =
        value < 0 ? 0U - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    char digits[kDecimalBytes];
    char* begin = digits + kDecimalBytes;
    do {
        *--begin = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--begin = '-';
    for (char* digit = begin; digit != digits + kDecimalBytes; ++digit) *at++ = *digit;
    return at;
}

void FormatRecordInto(std::string& text, const ButtonDetectionData& button) {
    FormatFields(text, button);
}
void FormatRecordInto(std::string& text, const IngredientSensingData& ingredients) {
    FormatFields(text, ingredients);
}
void FormatRecordInto(std::string& text, const BackUpData& backup) { FormatFields(text, backup); }
