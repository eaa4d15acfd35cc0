#include "state/record_text.h"

#include <cstring>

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

// Formats the record unless its fields are those `from` holds; every record has a count of
// fields of its own, so the text of one kind is never taken for another's. A record is its
// fields in file order and nothing else, so its bytes are its fields' values.
template <typename Record>
void FormatOnChange(std::string& text, FormattedFrom& from, const Record& record) {
    constexpr std::size_t kCount = kFieldCount<Record>;
    static_assert(sizeof(Record) == kCount * sizeof(int32_t) && kCount <= kMostFields);
    if (from.count == kCount && std::memcmp(from.values.data(), &record, sizeof record) == 0)
        return;
    std::memcpy(from.values.data(), &record, sizeof record);
    from.count = kCount;
    FormatFields(text, record);
}

// The list of a record's fields, refused by the build unless it names as many as the record
// holds: a field added to the record and not to its list would be left out of the file.
template <typename Record, typename... Field>
std::array<int32_t*, kFieldCount<Record>> FieldsOf(Field*... fields) {
    static_assert(sizeof...(fields) == kFieldCount<Record>, "every field of the record, in order");
    return {fields...};
}

}  // namespace

std::array<int32_t*, kFieldCount<ButtonDetectionData>> RecordFields(ButtonDetectionData& b) {
    return FieldsOf<ButtonDetectionData>(&b.mode, &b.temperature, &b.concentration, &b.cleanHour,
                                         &b.cleanMinute, &b.extractHour, &b.extractMinute,
                                         &b.reservedTemperature, &b.reservedConcentration);
}

std::array<int32_t*, kFieldCount<IngredientSensingData>> RecordFields(IngredientSensingData& i) {
    return FieldsOf<IngredientSensingData>(&i.water, &i.beans, &i.powder);
}

std::array<int32_t*, kFieldCount<BackUpData>> RecordFields(BackUpData& p) {
    return FieldsOf<BackUpData>(&p.brewing, &p.heating, &p.grinding, &p.extracting, &p.cleaning,
                                &p.startWater, &p.startBeans);
}

char* WriteDecimal(char* at, int32_t value) {
    // The magnitude without the sign, unsigned, so that the most negative value has one too.
    uint32_t magnitude =
        value < 0 ? 0U - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    if (value < 0) *at++ = '-';
    // Counted first, the digits go straight to their places, two at a time from the last: the
    // numbers of the panel and the files are short, and each is written at every tick.
    std::size_t digits = 1;
    for (uint32_t bound = 10; digits < 10 && magnitude >= bound; bound *= 10) ++digits;
    static constexpr char kPairs[] =
        "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243"
        "4445464748495051525354555657585960616263646566676869707172737475767778798081828384858687"
        "888990919293949596979899";
    char* end = at + digits;
    char* place = end;
    while (magnitude >= 100) {
        const std::size_t pair = std::size_t{magnitude % 100} * 2;
        magnitude /= 100;
        *--place = kPairs[pair + 1];
        *--place = kPairs[pair];
    }
    if (magnitude >= 10) {
        const std::size_t pair = std::size_t{magnitude} * 2;
        *--place = kPairs[pair + 1];
        *--place = kPairs[pair];
    } else {
        *--place = static_cast<char>('0' + magnitude);
    }
    return end;
}

void FormatRecordInto(std::string& text, const ButtonDetectionData& button) {
    FormatFields(text, button);
}
void FormatRecordInto(std::string& text, const IngredientSensingData& ingredients) {
    FormatFields(text, ingredients);
}
void FormatRecordInto(std::string& text, const BackUpData& backup) { FormatFields(text, backup); }

void FormatRecordOnChange(std::string& text, FormattedFrom& from,
                          const ButtonDetectionData& button) {
    FormatOnChange(text, from, button);
}
void FormatRecordOnChange(std::string& text, FormattedFrom& from,
                          const IngredientSensingData& ingredients) {
    FormatOnChange(text, from, ingredients);
}
void FormatRecordOnChange(std::string& text, FormattedFrom& from, const BackUpData& backup) {
    FormatOnChange(text, from, backup);
}
